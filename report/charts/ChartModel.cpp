/*
 * Holds the chart items and keeps the largest value and the sum up to date as each item is added,
 * so readers never rescan. Bar rectangles from the last screen drawing are stored in the items for
 * hit-testing, and free functions pick brushes by index.
 */
#include "report/charts/ChartModel.h"

#include <algorithm>
#include <cmath>

void ChartModel::AddValue(double value, const QString& label, const QString& tipText) {
    // The comparison is also false for NaN, so NaN becomes 0 just as negative values do.
    if (!(value > 0)) {
        value = 0;
    }
    m_items.push_back(CNSChartValue{value, label, tipText, QRect()});
    m_max = std::max(m_max, value);
    m_sum += value;
}

void ChartModel::RemoveAll() {
    m_items.clear();
    m_max = 0;
    m_sum = 0;
}

void ChartModel::ClearBarRects() {
    for (CNSChartValue& item : m_items) {
        item.barRect = QRect();
    }
}

void ChartModel::SetBarRect(int index, const QRect& rect) {
    if (index >= 0 && index < static_cast<int>(m_items.size())) {
        m_items[index].barRect = rect;
    }
}

void ChartModel::SetColorScheme(int scheme) {
    m_brushes = SchemeBrushes(scheme);
}

std::vector<QColor> SchemeBrushes(int scheme) {
    if (scheme == 1) {
        return {QColor(102, 102, 102), QColor(221, 221, 221), QColor(136, 136, 136),
                QColor(68, 68, 68),    QColor(204, 204, 204), QColor(170, 170, 170)};
    }
    if (scheme == 2) {
        return {QColor(46, 127, 135), QColor(35, 128, 187), QColor(74, 83, 162),  QColor(138, 79, 156),
                QColor(188, 44, 84),  QColor(232, 54, 50),  QColor(237, 114, 42), QColor(245, 173, 40),
                QColor(181, 206, 56), QColor(108, 186, 67), QColor(77, 163, 100), QColor(96, 121, 110)};
    }
    return {};
}

int BarBrushIndex(int item, int brushCount) {
    return brushCount > 0 ? item % brushCount : -1;
}

int PieBrushIndex(int slice, int sliceCount, int brushCount) {
    if (brushCount <= 0) {
        return -1;
    }
    const bool last = slice == sliceCount - 1;
    // Example with 6 brushes and 7 slices: the last slice would take brush 0 like the first slice,
    // which it touches, so it takes brush 1 instead. A single slice keeps brush 0.
    if (last && sliceCount > 1 && (sliceCount - 1) % brushCount == 0) {
        return 1 % brushCount;
    }
    return slice % brushCount;
}
