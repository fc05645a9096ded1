// Public: the items of one chart, its type and colours; what the screen control, the image files and the
// printer draw from.
#pragma once

#include <QColor>
#include <QRect>
#include <QString>

#include <vector>

/// One bar or slice.
struct CNSChartValue {
    double value = 0;  // never negative: negative figures are drawn as 0
    QString label;     // the item's name or date, under the bar or beside the slice
    QString tipText;   // shown in the tooltip
    QRect barRect;     // the bar as last drawn on screen, for hit-testing; empty before
};

enum class ChartType { Bar = 1, Pie = 2 };

/// The chart data: items in order, the brushes of the colour scheme, the largest value and the sum.
class ChartModel {
  public:
    /// Adds an item. Negative and not-a-number values are taken as 0, so that bar heights and pie shares
    /// stay within the chart.
    void AddValue(double value, const QString& label, const QString& tipText = QString());
    void RemoveAll();

    /// Scheme 0: no brushes; 1: six greys; 2: twelve colours. Other numbers are taken as 0.
    void SetColorScheme(int scheme);
    void SetType(ChartType type) { m_type = type; }

    ChartType Type() const { return m_type; }
    const std::vector<CNSChartValue>& Items() const { return m_items; }
    /// Forgets the bar rectangles of the last screen drawing (before storing those of a new one).
    void ClearBarRects();
    /// Stores where item `index` was drawn as a bar on screen; other indexes are ignored.
    void SetBarRect(int index, const QRect& rect);
    const std::vector<QColor>& Brushes() const { return m_brushes; }
    double Max() const { return m_max; }
    double Sum() const { return m_sum; }

    /// The bar slot width in pixels on screen.
    int SlotWidth() const { return kSlotWidth; }
    static constexpr int kSlotWidth = 40;

  private:
    std::vector<CNSChartValue> m_items;
    std::vector<QColor> m_brushes;
    double m_max = 0;
    double m_sum = 0;
    ChartType m_type = ChartType::Pie;
};

/// The brushes of a colour scheme, in order (empty for scheme 0 and unknown numbers).
std::vector<QColor> SchemeBrushes(int scheme);

/// The brush of bar `item`: item mod the number of brushes; -1 when there are none.
int BarBrushIndex(int item, int brushCount);

/// The brush of the k-th drawn pie slice out of `sliceCount`: k mod the number of brushes, except that a
/// last slice that would repeat the first slice's brush takes brush 1 (so that neighbours differ);
/// -1 when there are no brushes.
int PieBrushIndex(int slice, int sliceCount, int brushCount);
