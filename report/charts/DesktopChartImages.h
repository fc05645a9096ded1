// Public: the desktop program's chart images: BMP files drawn as the chart looks on screen.
#pragma once

#include <QSize>

#include "report/ChartImages.h"

/// The pie image has the size of the chart area on screen; the bar image its height and the width that
/// all bars need at 40 pixels each (at least the area's width). A bar image wider than 32,767 pixels is
/// not made.
class DesktopChartImages : public ChartImages {
  public:
    /// `area`: the size of the chart on screen; `colorScheme`: as ChartModel::SetColorScheme.
    DesktopChartImages(QSize area, int colorScheme) : m_area(area), m_colorScheme(colorScheme) {}

    std::string Extension() const override { return ".bmp"; }
    ReportResult Save(ChartKind kind, const std::vector<ChartItem>& items, const std::string& path) override;

  private:
    QSize m_area;
    int m_colorScheme;
};
