/*
 * Works out bar geometry without painting, in two ways. The scrolling layout keeps fixed slots and
 * returns only the bars that reach into the area. The fitted layout divides the plot width among
 * all items and lowers the font when the figures are wider than a bar. Both take heights from
 * BarHeight against the largest value. ChartSize gives the scrolling layout its full width, and
 * BarTipIndex repeats that layout's slot arithmetic before checking the rectangles stored after
 * drawing.
 */
#include "report/charts/BarLayout.h"

#include <algorithm>

namespace {

/// The bar height for `value` out of `max` in `usable` pixels, truncated; never beyond the plot.
int BarHeight(double value, double max, int usable) {
    // !(value > 0) also catches not-a-number. Example: usable 200, value 3 and max 4 give 150; a
    // value above max stays at 200.
    if (usable <= 0 || !(value > 0)) {
        return 0;
    }
    return static_cast<int>(std::min(static_cast<double>(usable) * value / max, static_cast<double>(usable)));
}

}  // namespace

ChartExtent ChartSize(QSize area, ChartType type, const ChartModel& model) {
    ChartExtent size{std::max(area.width(), 0), std::max(area.height(), 0)};
    if (type == ChartType::Bar && model.Sum() > 0) {
        // Computed in 64 bits so that many items cannot overflow; for example, 10 items at 40
        // pixels need 440.
        const long long needed = static_cast<long long>(model.SlotWidth()) * model.Items().size() + 40;
        size.width = std::max(size.width, needed);
    }
    return size;
}

std::vector<BarPlacement> ScrollingBarLayout(const QRect& area, const std::vector<CNSChartValue>& items,
                                             double max, int scroll, int slotWidth) {
    std::vector<BarPlacement> bars;
    if (slotWidth <= 0 || items.empty()) {
        return bars;
    }
    if (!(max > 0)) {
        max = 1;
    }
    // Example with 40-pixel slots: scroll 0 gives offset -20, first bar 0 and shift 20, so the
    // first bar starts 20 pixels in. Scroll 110 gives offset 90, first bar 2 and shift -10, so bar
    // 2 starts 10 pixels left of the area.
    const int offset = scroll - 20;
    const long long first = std::max(offset / slotWidth, 0);
    const int shift = -(offset % slotWidth);
    const int plotBottom = area.top() + area.height() - 20;
    // This leaves 20 pixels below the plot for labels, 30 above for value texts, and another 10
    // free at the top.
    const int usable = plotBottom - (area.top() + 30) - 10;
    // Enough slots to cover the width plus a partly visible one at each edge. When scrolled past
    // the end the count is not positive and no bar is returned.
    const long long count =
        std::min<long long>(static_cast<long long>(items.size()) - first, area.width() / slotWidth + 2);
    for (long long k = 0; k < count; ++k) {
        const int item = static_cast<int>(first + k);
        const int left = area.left() + shift + static_cast<int>(k) * slotWidth;
        const int right = left + slotWidth - 4;
        const int top = plotBottom - BarHeight(items[item].value, max, usable);
        bars.push_back(BarPlacement{item, RectLtrb(left, top, right, plotBottom),
                                    RectLtrb(left, top - 16, right, top - 1),
                                    RectLtrb(left, plotBottom + 2, right, plotBottom + 17)});
    }
    return bars;
}

FittedBars FittedBarLayout(const QRect& area, const std::vector<CNSChartValue>& items, double max, int margin,
                           int fontHeight, NumberStyle numbers, const TextSizeAt& measure) {
    FittedBars layout;
    layout.fontHeight = std::max(fontHeight, 1);
    if (items.empty()) {
        return layout;
    }
    if (!(max > 0)) {
        max = 1;
    }
    int h = measure(QStringLiteral(" "), layout.fontHeight).height();
    const int plotLeft = area.left() + margin;
    const int plotRight = area.left() + area.width() - margin;
    const int plotTop = area.top() + h + margin;
    const int plotBottom = area.top() + area.height() - (h + margin);
    const int slot =
        std::max(plotRight - plotLeft, 0) / static_cast<int>(std::min<size_t>(items.size(), 1 << 30));
    const int barWidth = slot - slot / 10;

    const int labelWidth = std::max(measure(QStringLiteral("66/66"), layout.fontHeight).width(),
                                    measure(FormatChartNumber(max, numbers), layout.fontHeight).width());
    if (labelWidth > barWidth) {
        // The font is scaled by bar width over label width, minus 1: a 15-pixel font, a 45-pixel
        // bar and a 60-pixel label give 10. The plot edges keep the room made for the starting
        // font.
        layout.fontHeight = std::max(layout.fontHeight * barWidth / labelWidth - 1, 1);
        h = measure(QStringLiteral(" "), layout.fontHeight).height();
    }
    const int usable = plotBottom - (plotTop + 10);
    for (size_t i = 0; i < items.size(); ++i) {
        const int left = plotLeft + static_cast<int>(i) * slot;
        const int right = left + barWidth;
        const int top = plotBottom - BarHeight(items[i].value, max, usable);
        layout.bars.push_back(BarPlacement{static_cast<int>(i), RectLtrb(left, top, right, plotBottom),
                                           RectLtrb(left, top - 1 - h, right, top - 1),
                                           RectLtrb(left, plotBottom + 2, right, plotBottom + 2 + h)});
    }
    return layout;
}

int BarTipIndex(const std::vector<CNSChartValue>& items, QPoint point, int scroll, int slotWidth) {
    const long long offset = static_cast<long long>(scroll) + point.x() - 20;
    if (slotWidth <= 0 || offset < 0) {
        return -1;
    }
    const long long index = offset / slotWidth;
    if (index >= static_cast<long long>(items.size())) {
        return -1;
    }
    // The slot only narrows the search. The stored rectangle excludes the 4-pixel gap and the
    // space above the bar, and it is empty for items never drawn.
    return items[index].barRect.contains(point) ? static_cast<int>(index) : -1;
}
