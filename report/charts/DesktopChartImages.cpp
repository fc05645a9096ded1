#include "report/charts/DesktopChartImages.h"

#include <algorithm>

#include "report/charts/BarLayout.h"
#include "report/charts/ChartImageFile.h"

ReportResult DesktopChartImages::Save(ChartKind kind, const std::vector<ChartItem>& items,
                                      const std::string& path) {
    const ChartModel model = ChartModelOf(kind, items, m_colorScheme);
    const ChartExtent size = ChartSize(m_area, model.Type(), model);
    if (size.width > kMaxChartImageWidth) {
        return ReportResult{ReportStatus::ImageFailed, path};
    }
    // When a bar image this wide cannot be had, narrower ones are tried as long as all bars still fit
    // (the area may be wider than the bars need); a cut chart is never saved. A pie keeps its size.
    const long long barsWidth =
        model.Type() == ChartType::Bar ? ChartSize(QSize(0, 0), ChartType::Bar, model).width : size.width;
    int width = static_cast<int>(size.width);
    QImage image = NewChartImage(width, size.height);
    while (image.isNull() && width > 1 && width / 2 >= barsWidth) {
        width /= 2;
        image = NewChartImage(width, size.height);
    }
    return SavePaintedChart(image, model, ChartPaintOptions{}, path, "BMP");
}
