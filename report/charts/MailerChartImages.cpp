/*
 * Builds the mailer's chart model in colour scheme 2 and works out the image width. It refuses
 * widths over kMaxChartImageWidth, then paints with fitted bars and whole-number texts into a
 * JPEG.
 */
#include "report/charts/MailerChartImages.h"

#include "report/charts/ChartImageFile.h"

ReportResult MailerChartImages::Save(ChartKind kind, const std::vector<ChartItem>& items,
                                     const std::string& path) {
    const ChartModel model = ChartModelOf(kind, items, 2);
    long long width = kPieWidth;
    if (kind == ChartKind::Bar && model.Sum() > 0) {
        // 40 pixels per bar plus one bar's margin: 5 items give 240. A zero sum keeps the pie
        // width for the "No data!" image.
        width = 40LL * (static_cast<long long>(items.size()) + 1);
    }
    if (width > kMaxChartImageWidth) {
        return ReportResult{ReportStatus::ImageFailed, path};
    }
    QImage image = NewChartImage(static_cast<int>(width), kHeight);
    ChartPaintOptions options;
    options.fittedBars = true;
    options.numbers = NumberStyle::Integer;
    return SavePaintedChart(image, model, options, path, "JPEG");
}
