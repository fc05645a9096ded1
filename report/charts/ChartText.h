// Public: the texts of the charts: number and pie label formats, the two messages and the size of the
// font they are drawn in.
#pragma once

#include <QSize>
#include <QString>

#include <functional>

/// How figures are written on a chart: the desktop rounds ("%.0f"), the mailer writes the whole number
/// ("%d", as a 64-bit figure so that large sums never wrap).
enum class NumberStyle { Rounded, Integer };

inline const QString kNoDataText = QStringLiteral("No data!");
inline const QString kTooSmallText = QStringLiteral("All percentages are too small to show on pie chart.");
inline const QString kOthersText = QStringLiteral("Others");

QString FormatChartNumber(double value, NumberStyle style);

/// "<label> - <percentage>%(<value>)". Rounded: "%.0f" of the exact percentage; Integer: value × 100 / sum
/// in whole numbers (truncated), as the mailer has always printed it.
QString PieLabelText(const QString& label, double value, double sum, NumberStyle style);

/// True when `value` is less than 3 % of `sum` (such items go into "Others" on the pie).
bool BelowPieShare(double value, double sum);

/// The size, in tenths of a point, of the font for a one-line message centred in an area: it starts at half
/// the area's height and shrinks (halved while the text is more than twice 4/5 of the area's width, else
/// to 4/5) until the text fits into 4/5 of the width. Never below 1, so a tiny or empty area ends the
/// loop. `textWidth` gives the text's width in pixels at a size.
int MessageFontTenths(QSize area, const std::function<int(int tenths)>& textWidth);
