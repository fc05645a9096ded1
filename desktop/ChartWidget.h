// Public: the chart control of the statistics previews: a bar or pie chart drawn by the shared chart
// routine, a horizontal scroll bar for bar charts wider than the control, and tooltips.
#pragma once

#include <QWidget>

#include "report/charts/ChartModel.h"
#include "report/charts/ChartPainter.h"

class QScrollBar;

/// Owns its chart model; the preview fills it and calls Refresh. Bars keep their 40-pixel slots on
/// screen, so a chart of many bars scrolls; the pie always fits.
class ChartWidget : public QWidget {
    Q_OBJECT
  public:
    explicit ChartWidget(QWidget* parent = nullptr);

    ChartModel& Model() { return m_Model; }
    const ChartModel& Model() const { return m_Model; }
    /// After the items or the type changed: adjusts the scroll bar and repaints.
    void Refresh();

    /// The area the chart is drawn in (the control without its scroll bar).
    QRect ChartArea() const;
    /// The item under `point` (control coordinates) as the tooltip finds it, or -1.
    int ItemAt(QPoint point) const;
    QScrollBar* ScrollBar() const { return m_pScroll; }
    /// Where the last painting put the bars and slices.
    const ChartHits& Hits() const { return m_Hits; }

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void UpdateScrollRange();

    ChartModel m_Model;
    ChartHits m_Hits;
    QScrollBar* m_pScroll;
};
