// Public: printed statistics pages: a heading and a chart, drawn as vectors straight onto the printer
// (or PDF) with the routine that draws the screen.
#pragma once

#include <QFont>
#include <QString>

#include <vector>

#include "report/charts/ChartModel.h"

class QPainter;
class QPrinter;
class QRect;

/// One page to print: its heading (lines separated by "\n") and the chart under it.
struct PrintedPage {
    QString heading;
    ChartModel chart;
};

/// The heading font: "Times New Roman" (or the system's stand-in), 12 points on the device's resolution.
QFont HeadingFont();

/// Draws a page into `page` (device coordinates): the heading left-aligned at the top on white, the chart
/// in the rest. `windowWidth` is the chart's width on screen, which the printed margins grow from.
void RenderPage(QPainter& painter, const QRect& page, const PrintedPage& content, int windowWidth);

enum class PrintOutcome {
    Printed,
    NotStarted,  // the document could not be started: "Fail to start printer. ..."
    PageFailed,  // a page could not be ended: the document was aborted, later pages not printed
};

/// Prints `pages` in order, one per sheet, on a printer already set up (document name, output).
PrintOutcome PrintPages(QPrinter& printer, const std::vector<PrintedPage>& pages, int windowWidth);

/// A printer at high resolution with the document name "Quillmark".
void PreparePrinter(QPrinter& printer);
