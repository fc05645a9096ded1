// Pie geometry: radius, slices and "Others", and the label placement rules.
#include <gtest/gtest.h>

#include "report/charts/PieLayout.h"

namespace {

std::vector<CNSChartValue> Values(std::initializer_list<double> values) {
    std::vector<CNSChartValue> items;
    for (double value : values) {
        items.push_back(CNSChartValue{value, QString(), QString(), QRect()});
    }
    return items;
}

TEST(PieRadiusTest, SmallerHalfLessFifty) {
    struct Case {
        QSize area;
        int items;
        int expected;
    };
    const Case cases[] = {
        {QSize(503, 293), 5, 96},
        {QSize(293, 503), 5, 96},
        {QSize(100, 100), 1, 0},
        {QSize(0, 0), 1, -50},
        // A page 3000 wide: vertical 950 + 190 - (50 / 20 + 2) lines of 20; horizontal 1450 - 40 blanks of 5.
        {QSize(3000, 2000), 60, 1060},
        {QSize(3000, 4000), 10, 1250},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PieRadius(c.area, c.items, 20, 5), c.expected) << c.area.width() << "x" << c.area.height();
    }
}

TEST(PieSlicesTest, SmallSharesGoToOthers) {
    const PieSlices pie = LayoutPieSlices(Values({97, 1, 1, 1}), 100, 12);
    ASSERT_EQ(pie.slices.size(), 1u);
    EXPECT_DOUBLE_EQ(pie.slices[0].sweepDegrees, 349.2);
    EXPECT_EQ(pie.othersValue, 3);
    EXPECT_DOUBLE_EQ(pie.othersStartDegrees, 349.2);
    EXPECT_NEAR(pie.othersSweepDegrees, 10.8, 1e-9);

    const PieSlices mixed = LayoutPieSlices(Values({1, 50, 2, 47}), 100, 6);
    ASSERT_EQ(mixed.slices.size(), 2u);
    EXPECT_EQ(mixed.slices[0].item, 1);
    EXPECT_EQ(mixed.slices[1].item, 3);
    EXPECT_DOUBLE_EQ(mixed.slices[1].startDegrees, 180);
    EXPECT_EQ(mixed.slices[1].brush, 1);

    const PieSlices single = LayoutPieSlices(Values({4}), 4, 12);
    ASSERT_EQ(single.slices.size(), 1u);
    EXPECT_DOUBLE_EQ(single.slices[0].sweepDegrees, 360);
    EXPECT_EQ(single.othersValue, 0);

    EXPECT_TRUE(LayoutPieSlices(Values({0, 0}), 0, 12).slices.empty());
    EXPECT_EQ(LayoutPieSlices(Values({5, 5}), 10, 0).slices[1].brush, -1);
}

constexpr int kTextHeight = 15;
const QRect kArea(0, 0, 503, 293);
const QPointF kCentre(251, 146);

std::vector<PieLabelRequest> Requests(std::initializer_list<double> middles, const QString& text = "label") {
    std::vector<PieLabelRequest> requests;
    for (double middle : middles) {
        requests.push_back(PieLabelRequest{static_cast<int>(requests.size()), middle, text});
    }
    return requests;
}

int SevenPerChar(const QString& text) {
    return static_cast<int>(text.size()) * 7;
}

/// No two label texts overlap, and every text lies within the area's height.
void ExpectApartAndInside(const PieLabels& placed) {
    for (size_t i = 0; i < placed.labels.size(); ++i) {
        const QRect& a = placed.labels[i].textRect;
        EXPECT_GE(a.top(), kArea.top()) << i;
        EXPECT_LE(a.bottom(), kArea.bottom()) << i;
        for (size_t j = i + 1; j < placed.labels.size(); ++j) {
            EXPECT_FALSE(a.intersects(placed.labels[j].textRect)) << i << " and " << j;
        }
    }
}

TEST(PieLabelsTest, CrowdedLabelsArePushedApartUnderTheFirstRule) {
    // Slices a few degrees wide on both sides, and across 3 o'clock (355° and 5°).
    const PieLabels placed = PlacePieLabels(
        kArea, kCentre, 96, Requests({5, 10, 15, 20, 160, 165, 170, 350, 355}), kTextHeight, SevenPerChar);
    EXPECT_EQ(placed.rule, 0);
    ASSERT_EQ(placed.labels.size(), 9u);
    ExpectApartAndInside(placed);
    // A label that needs no room keeps its place at the elbow, 1.2 r out on its middle angle.
    const PieLabels lone = PlacePieLabels(kArea, kCentre, 96, Requests({90}), kTextHeight, SevenPerChar);
    EXPECT_NEAR(lone.labels[0].elbow.y(), 146 - 1.2 * 96, 1e-9);
    EXPECT_NEAR(lone.labels[0].circlePoint.y(), 146 - 96, 1e-9);
    EXPECT_NEAR(lone.labels[0].lineEnd.x(), lone.labels[0].elbow.x() + 40, 1e-9);
}

TEST(PieLabelsTest, LooserRulesWhenLabelsLeaveTheArea) {
    // Six labels near 12 o'clock on the right would be pushed above the top: pushed back from the edge.
    const PieLabels fromTop =
        PlacePieLabels(kArea, kCentre, 96, Requests({60, 65, 70, 75, 80, 85}), kTextHeight, SevenPerChar);
    EXPECT_EQ(fromTop.rule, 1);
    ExpectApartAndInside(fromTop);

    // Twenty-five labels on one side cannot be a text height apart in 293 pixels: packed, never stopped.
    std::vector<PieLabelRequest> many;
    for (int i = 0; i < 25; ++i) {
        many.push_back(PieLabelRequest{i, 100 + i * 6.0, "x"});
    }
    const PieLabels packed = PlacePieLabels(kArea, kCentre, 96, many, kTextHeight, SevenPerChar);
    EXPECT_EQ(packed.rule, 2);
    ASSERT_EQ(packed.labels.size(), 25u);
    for (size_t i = 0; i < packed.labels.size(); ++i) {
        EXPECT_GE(packed.labels[i].textRect.top(), 0);
        EXPECT_LE(packed.labels[i].textRect.bottom(), 293);
        if (i > 0) {
            EXPECT_GE(packed.labels[i].elbow.y(), packed.labels[i - 1].elbow.y());  // still in order
        }
    }
}

TEST(PieLabelsTest, TextsCrossingTheSideComeBackAndShortenTheirLine) {
    const QString wide(60, QLatin1Char('W'));  // 420 pixels
    const PieLabels placed =
        PlacePieLabels(kArea, kCentre, 96, Requests({30, 200}, wide), kTextHeight, SevenPerChar);
    ASSERT_EQ(placed.labels.size(), 2u);
    const PieLabel& right = placed.labels[0];
    const PieLabel& left = placed.labels[1];
    EXPECT_EQ(right.textRect.right() + 1, 503);
    EXPECT_NEAR(right.lineEnd.x(), right.elbow.x(), 1e-9);  // shortened by the whole 40 pixels
    EXPECT_EQ(left.textRect.left(), 0);
    EXPECT_NEAR(left.lineEnd.x(), left.elbow.x(), 1e-9);

    // A text that overflows by less than 40 pixels takes only that much of its line.
    const QString fits(15, QLatin1Char('W'));  // 105 pixels from 408: 10 too many
    const PieLabel near =
        PlacePieLabels(kArea, kCentre, 96, Requests({0}), kTextHeight, SevenPerChar).labels[0];
    const PieLabel nudged =
        PlacePieLabels(kArea, kCentre, 96, Requests({0}, fits), kTextHeight, SevenPerChar).labels[0];
    EXPECT_NEAR(near.lineEnd.x(), near.elbow.x() + 40, 1e-9);
    EXPECT_GT(nudged.lineEnd.x(), nudged.elbow.x());
    EXPECT_LT(nudged.lineEnd.x(), nudged.elbow.x() + 40);
    EXPECT_EQ(nudged.textRect.right() + 1, 503);
}

}  // namespace
