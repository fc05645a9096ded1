// Public: pictures of the main window's pages for the documentation.
#pragma once

#include <QString>

class CProjectLists;
class MainWindow;

/// Saves a PNG of each page into `folder`: the project page as overview and with the player and content
/// profiles of the first project (when there is one), then the other pages. False when a picture could
/// not be written.
bool SaveScreenshots(MainWindow& window, const CProjectLists& lists, const QString& folder);
