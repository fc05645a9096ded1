#include "report/charts/PieLayout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "report/charts/ChartText.h"

namespace {

constexpr double kElbowFactor = 1.2;
constexpr int kLineLength = 40;

double Radians(double degrees) {
    return degrees * std::numbers::pi / 180;
}

/// A label on its way along one side of the pie. `travel` grows in the order labels are placed on that
/// side: downward on the left (y), upward on the right (−y), so one push rule serves both sides.
struct SideEntry {
    size_t request = 0;
    double travel = 0;
};

/// Places one side's labels, given in placing order with their wished positions, at least `spacing`
/// apart and within [low, high]. False when the rule gives up (a label would leave the area).
bool PlaceSide(std::vector<SideEntry>& side, double spacing, double low, double high, int rule) {
    if (side.empty()) {
        return true;
    }
    if (rule == 2 && side.size() > 1) {
        spacing = std::max(0.0, std::min(spacing, (high - low) / static_cast<double>(side.size() - 1)));
    }
    for (size_t k = 0; k < side.size(); ++k) {
        double travel = side[k].travel;
        if (rule > 0) {
            travel = std::max(travel, low);
        }
        if (k > 0) {
            travel = std::max(travel, side[k - 1].travel + spacing);
        }
        side[k].travel = travel;
    }
    if (rule > 0 && side.back().travel > high) {
        side.back().travel = high;
        for (size_t k = side.size() - 1; k-- > 0;) {
            side[k].travel = std::min(side[k].travel, side[k + 1].travel - spacing);
        }
    }
    if (rule == 2) {
        for (SideEntry& entry : side) {
            entry.travel = std::max(std::min(entry.travel, high), low);
        }
        return true;
    }
    return side.front().travel >= low && side.back().travel <= high;
}

}  // namespace

int PieRadius(QSize area, int itemCount, int lineHeight, int blankWidth) {
    int vertical = area.height() / 2 - 50;
    int horizontal = area.width() / 2 - 50;
    if (area.width() > 2048) {
        vertical += vertical / 5 - (std::min(itemCount, 50) / 20 + 2) * lineHeight;
        horizontal -= 40 * blankWidth;
    }
    return std::min(vertical, horizontal);
}

PieSlices LayoutPieSlices(const std::vector<CNSChartValue>& items, double sum, int brushCount) {
    PieSlices pie;
    if (!(sum > 0)) {
        return pie;
    }
    double angle = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (BelowPieShare(items[i].value, sum)) {
            pie.othersValue += items[i].value;
            continue;
        }
        const double sweep = 360 * items[i].value / sum;
        pie.slices.push_back(PieSlice{static_cast<int>(i), angle, sweep, -1});
        angle += sweep;
    }
    const int count = static_cast<int>(pie.slices.size());
    for (int k = 0; k < count; ++k) {
        pie.slices[k].brush = PieBrushIndex(k, count, brushCount);
    }
    if (pie.othersValue > 0) {
        pie.othersStartDegrees = angle;
        pie.othersSweepDegrees = 360 - angle;
    }
    return pie;
}

PieLabels PlacePieLabels(const QRect& area, QPointF centre, int radius,
                         const std::vector<PieLabelRequest>& requests, int textHeight,
                         const TextWidthOf& textWidth) {
    // Wished positions: the elbow at 1.2 r on the middle angle of each slice.
    std::vector<QPointF> elbows;
    std::vector<bool> onRight;
    for (const PieLabelRequest& request : requests) {
        const double a = Radians(request.middleDegrees);
        elbows.emplace_back(centre.x() + kElbowFactor * radius * std::cos(a),
                            centre.y() - kElbowFactor * radius * std::sin(a));
        onRight.push_back(std::cos(a) >= 0);
    }
    // The left side is placed top to bottom (90° to 270°, drawing order); the right side bottom to top,
    // from 270° round through 0° to 90°, so that each side is one monotonic run.
    auto rightOrder = [&](size_t i) {
        const double m = std::fmod(requests[i].middleDegrees, 360.0);
        return m >= 180 ? m - 360 : m;
    };
    const double half = textHeight / 2.0;
    const double top = area.top() + half;
    const double bottom = area.top() + area.height() - half;

    PieLabels result;
    for (int rule = 0; rule <= 2; ++rule) {
        std::vector<SideEntry> left, right;
        for (size_t i = 0; i < requests.size(); ++i) {
            (onRight[i] ? right : left).push_back(SideEntry{i, onRight[i] ? -elbows[i].y() : elbows[i].y()});
        }
        std::stable_sort(right.begin(), right.end(), [&](const SideEntry& a, const SideEntry& b) {
            return rightOrder(a.request) < rightOrder(b.request);
        });
        const bool placed = PlaceSide(left, textHeight, top, bottom, rule) &
                            PlaceSide(right, textHeight, -bottom, -top, rule);
        if (!placed && rule < 2) {
            continue;
        }
        result.rule = rule;
        std::vector<double> ys(requests.size());
        for (const SideEntry& entry : left) {
            ys[entry.request] = entry.travel;
        }
        for (const SideEntry& entry : right) {
            ys[entry.request] = -entry.travel;
        }
        for (size_t i = 0; i < requests.size(); ++i) {
            const double a = Radians(requests[i].middleDegrees);
            PieLabel label;
            label.item = requests[i].item;
            label.text = requests[i].text;
            label.circlePoint = QPointF(centre.x() + radius * std::cos(a), centre.y() - radius * std::sin(a));
            label.elbow = QPointF(elbows[i].x(), ys[i]);
            const int width = textWidth(label.text);
            const double direction = onRight[i] ? 1 : -1;
            double lineEnd = label.elbow.x() + direction * kLineLength;
            double textLeft = onRight[i] ? lineEnd + 2 : lineEnd - 2 - width;
            // A text crossing the area's edge comes back inside; its line gives up to 40 pixels for it.
            const double overflowRight = textLeft + width - (area.left() + area.width());
            const double overflowLeft = area.left() - textLeft;
            if (onRight[i] && overflowRight > 0) {
                textLeft -= overflowRight;
                lineEnd -= std::min(overflowRight, static_cast<double>(kLineLength));
            } else if (!onRight[i] && overflowLeft > 0) {
                textLeft += overflowLeft;
                lineEnd += std::min(overflowLeft, static_cast<double>(kLineLength));
            }
            label.lineEnd = QPointF(lineEnd, ys[i]);
            label.textRect = QRect(static_cast<int>(std::lround(textLeft)),
                                   static_cast<int>(std::lround(ys[i] - half)), width, textHeight);
            result.labels.push_back(label);
        }
        break;
    }
    return result;
}
