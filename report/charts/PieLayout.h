// Public: the pie's radius, slices, "Others" share and labels, worked out without painting.
#pragma once

#include <QPointF>
#include <QRect>
#include <QString>

#include <functional>
#include <vector>

#include "report/charts/ChartModel.h"

/// The radius for an area: the smaller of half the height and half the width, less 50 pixels each. Areas
/// wider than 2048 pixels (printer pages) keep room for more label lines and wider labels. May be ≤ 0:
/// then no pie is drawn.
int PieRadius(QSize area, int itemCount, int lineHeight, int blankWidth);

/// One slice drawn as its own: angles in degrees, counter-clockwise from 3 o'clock.
struct PieSlice {
    int item = 0;
    double startDegrees = 0;
    double sweepDegrees = 0;
    int brush = -1;  // index into the scheme's brushes; -1 when there are none
};

/// The slices in item order and the share left for "Others" (items under 3 % of the sum, left white).
struct PieSlices {
    std::vector<PieSlice> slices;
    double othersValue = 0;
    double othersStartDegrees = 0;
    double othersSweepDegrees = 0;
};
PieSlices LayoutPieSlices(const std::vector<CNSChartValue>& items, double sum, int brushCount);

/// One label: a leader from the circle to the elbow, then along to `lineEnd`; the text beside it.
struct PieLabel {
    int item = -1;  // -1 for "Others"
    QString text;
    QPointF circlePoint;
    QPointF elbow;
    QPointF lineEnd;
    QRect textRect;
};

/// The labels and the placement rule that placed them: 0 keeps labels on one side at least a text height
/// apart, pushing each away from its predecessor; 1 may also push them back from the area's edge; 2 packs
/// them closer when they do not fit otherwise, keeps them inside the area and always succeeds.
struct PieLabels {
    int rule = 0;
    std::vector<PieLabel> labels;
};

/// What a label needs before it is placed: its middle angle and text.
struct PieLabelRequest {
    int item = -1;
    double middleDegrees = 0;
    QString text;
};

/// The width of a text in the label font, in pixels.
using TextWidthOf = std::function<int(const QString& text)>;

PieLabels PlacePieLabels(const QRect& area, QPointF centre, int radius,
                         const std::vector<PieLabelRequest>& requests, int textHeight,
                         const TextWidthOf& textWidth);
