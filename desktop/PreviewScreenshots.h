// Public: pictures of the statistics preview for the documentation.
#pragma once

#include <QString>

class CProjectLists;
class Prompts;

/// Reads the last seven days of the first project (all players and contents) and saves the by-content
/// preview as "preview-bar.png" and "preview-pie.png" in `folder`. True without projects; false when a
/// picture could not be written.
bool SavePreviewScreenshots(const CProjectLists& lists, Prompts& prompts, const QString& folder);
