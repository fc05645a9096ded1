/*
 * Turns chart figures into text and picks the size of a message font. FormatChartNumber and
 * PieLabelText write a figure either as the C library's "%.0f" or as a saturated 64-bit whole
 * number. BelowPieShare decides which items go into "Others". MessageFontTenths shrinks a size
 * step by step, asking the caller for the text's width, until the text fits.
 */
#include "report/charts/ChartText.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace {

/// The figure as a 64-bit whole number (fraction dropped), saturating instead of overflowing.
std::int64_t WholeFigure(double value) {
    // Written as a negated comparison so that NaN, zero and negative figures all give 0.
    if (!(value > 0)) {
        return 0;
    }
    // Just below the largest int64_t (about 9.22e18), so the cast that follows can never overflow.
    if (value >= 9.2e18) {
        return std::numeric_limits<std::int64_t>::max();
    }
    return static_cast<std::int64_t>(value);
}

/// The C library's "%.0f" (Qt's own formatting rounds halves differently).
QString RoundedFigure(double value) {
    // Large enough for "%.0f" of the largest double, which has 309 digits plus a sign.
    char text[400];
    std::snprintf(text, sizeof text, "%.0f", value);
    return QString::fromLatin1(text);
}

}  // namespace

QString FormatChartNumber(double value, NumberStyle style) {
    if (style == NumberStyle::Integer) {
        return QString::number(WholeFigure(value));
    }
    return RoundedFigure(value);
}

QString PieLabelText(const QString& label, double value, double sum, NumberStyle style) {
    if (style == NumberStyle::Integer) {
        const std::int64_t whole = WholeFigure(value);
        const std::int64_t total = WholeFigure(sum);
        // 128-bit product: value × 100 overflows 64 bits long before the figures themselves do.
        __extension__ using Wide = __int128;
        // Truncating division on whole figures: value 7 of sum 9 gives 700 / 9 = 77; a sum below 1
        // gives 0 percent.
        const auto percent =
            total > 0 ? static_cast<std::int64_t>(static_cast<Wide>(whole) * 100 / total) : 0;
        return label + QStringLiteral(" - %1%(%2)").arg(percent).arg(whole);
    }
    const double percent = sum > 0 ? value * 100 / sum : 0;
    return label + " - " + RoundedFigure(percent) + "%(" + RoundedFigure(value) + ")";
}

bool BelowPieShare(double value, double sum) {
    // Compares without dividing, so a zero sum never divides by zero: value 2 of sum 100 gives 200
    // < 300, true.
    return value * 100 < sum * 3;
}

int MessageFontTenths(QSize area, const std::function<int(int tenths)>& textWidth) {
    int size = std::max(area.height() / 2, 1);
    // Kept in long long, so a very wide area cannot overflow when multiplied by 4.
    const long long limit = static_cast<long long>(area.width()) * 4 / 5;
    while (size > 1) {
        const long long width = textWidth(size);
        if (width <= limit) {
            break;
        }
        // With limit 400, width 1000 is over 800 and halves the size; width 500 shrinks it to 4/5.
        size = width > 2 * limit ? size / 2 : size * 4 / 5;
        size = std::max(size, 1);
    }
    return size;
}
