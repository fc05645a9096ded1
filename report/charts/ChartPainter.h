// Public: the one routine that draws a chart onto a QPainter; the screen control, the image files and the
// printer all call it with their own options.
#pragma once

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QRect>

#include <optional>
#include <vector>

#include "report/charts/ChartModel.h"
#include "report/charts/ChartText.h"

struct ChartPaintOptions {
    /// False: the on-screen bar layout (40-pixel slots, scrolled to `scroll`), also used for the desktop's
    /// bar images. True: the fitted layout in which all bars share the area (mailer images, printing).
    bool fittedBars = false;
    NumberStyle numbers = NumberStyle::Rounded;
    int scroll = 0;
    int highlighted = -1;  // the item drawn with a heavier outline; -1 for none
    /// One font for the bar and label texts, e.g. a printer's heading font; unset: the chart's own fonts
    /// ("Tahoma" 15 pixels for bars, 12 for pie labels).
    std::optional<QFont> textFont;
    /// The factor on the fitted layout's 20-pixel margins (target width over window width when printing).
    double marginScale = 1.0;
};

/// The options for a printed chart: fitted bars whose margins grow with the page (`pageWidth` over the
/// chart's `windowWidth` on screen), rounded figures, every text in the page heading's font.
ChartPaintOptions PrintedChartOptions(const QFont& headingFont, int pageWidth, int windowWidth);

/// Where things were drawn, for tooltips: bar rectangles and one path per pie slice, in drawing order.
struct BarHit {
    int item = 0;
    QRect rect;
};
struct SliceHit {
    int item = 0;
    QPainterPath path;
};
struct ChartHits {
    std::vector<BarHit> bars;
    std::vector<SliceHit> slices;
    QRect pieBounds;
};

/// Draws the model's chart type into `area` (logical coordinates of the painter's device), white
/// background included: "No data!" without items or with a sum not above 0, the "too small" message for a
/// pie whose largest share is under 3 %.
ChartHits PaintChart(QPainter& painter, const QRect& area, const ChartModel& model,
                     const ChartPaintOptions& options);

/// Stores the drawn bar rectangles in the items, for BarTipIndex.
void RecordBarRects(ChartModel& model, const ChartHits& hits);

/// The item of the first drawn slice that covers `point`, or -1 (also outside the pie's bounds).
int PieTipIndex(const ChartHits& hits, QPoint point);
