// Public: where the bars, their value texts and their labels go, worked out without painting.
#pragma once

#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <vector>

#include "report/charts/ChartModel.h"
#include "report/charts/ChartText.h"

/// One bar as laid out. Rectangles span left ≤ x < right, top ≤ y < bottom.
struct BarPlacement {
    int item = 0;
    QRect bar;
    QRect valueBox;  // the value is drawn centred at the bottom of this box
    QRect labelBox;  // the label is drawn centred in this box
};

/// The rectangle from (left, top) up to, not including, (right, bottom).
inline QRect RectLtrb(int left, int top, int right, int bottom) {
    return QRect(left, top, right - left, bottom - top);
}

/// The size a chart needs in an area of `area`: the area itself, but a bar chart with a sum above 0 is
/// widened to slot width × items + 40 when that is wider. 64-bit, so that a caller can refuse a width
/// that no image can have.
struct ChartExtent {
    long long width = 0;
    int height = 0;
};
ChartExtent ChartSize(QSize area, ChartType type, const ChartModel& model);

/// The on-screen bar chart scrolled to `scroll`: at 0 the first bar starts 20 pixels from the left; only
/// the bars that reach into the area are returned, in item order.
std::vector<BarPlacement> ScrollingBarLayout(const QRect& area, const std::vector<CNSChartValue>& items,
                                             double max, int scroll, int slotWidth);

/// Text measuring for the fitted layout: the size of `text` in the label font at a pixel height.
using TextSizeAt = std::function<QSize(const QString& text, int pixelHeight)>;

/// The fitted bar chart (image files of the mailer, printed bar charts): all bars share the area.
struct FittedBars {
    int fontHeight = 0;  // the pixel height of the label font, lowered when the figures are wider than a bar
    std::vector<BarPlacement> bars;
};
/// `margin` is the space left and right of the plot and above and below the texts (20 on screen scale);
/// `fontHeight` the label font's starting pixel height.
FittedBars FittedBarLayout(const QRect& area, const std::vector<CNSChartValue>& items, double max, int margin,
                           int fontHeight, NumberStyle numbers, const TextSizeAt& measure);

/// The item whose stored bar rectangle holds `point` (screen coordinates, scrolled to `scroll`), or -1:
/// the slot under the point is looked up first, and a slot past the last bar holds none.
int BarTipIndex(const std::vector<CNSChartValue>& items, QPoint point, int scroll, int slotWidth);
