// The chart data, brushes and texts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "report/charts/ChartModel.h"
#include "report/charts/ChartText.h"

namespace {

TEST(ChartModelTest, NegativeAndInvalidValuesCountAsZero) {
    ChartModel model;
    model.AddValue(5, "a");
    model.AddValue(-20, "late");
    model.AddValue(std::nan(""), "nan");
    model.AddValue(3e10, "big");
    ASSERT_EQ(model.Items().size(), 4u);
    EXPECT_EQ(model.Items()[1].value, 0);
    EXPECT_EQ(model.Items()[2].value, 0);
    EXPECT_EQ(model.Max(), 3e10);
    EXPECT_EQ(model.Sum(), 3e10 + 5);
    EXPECT_EQ(model.Type(), ChartType::Pie);  // the control starts as a pie

    model.RemoveAll();
    EXPECT_TRUE(model.Items().empty());
    EXPECT_EQ(model.Max(), 0);
    EXPECT_EQ(model.Sum(), 0);
}

TEST(ChartModelTest, SchemesAndBrushChoice) {
    EXPECT_TRUE(SchemeBrushes(0).empty());
    EXPECT_TRUE(SchemeBrushes(7).empty());
    EXPECT_EQ(SchemeBrushes(1).size(), 6u);
    ASSERT_EQ(SchemeBrushes(2).size(), 12u);
    EXPECT_EQ(SchemeBrushes(2)[0], QColor(46, 127, 135));
    EXPECT_EQ(SchemeBrushes(2)[11], QColor(96, 121, 110));

    EXPECT_EQ(BarBrushIndex(12, 12), 0);
    EXPECT_EQ(BarBrushIndex(7, 6), 1);
    EXPECT_EQ(BarBrushIndex(3, 0), -1);

    struct Case {
        int slice, count, brushes, expected;
    };
    const Case cases[] = {
        {12, 13, 12, 1},                  // the 13th slice would touch the first in the same colour
        {11, 12, 12, 11},                 // 12 slices: the last differs from the first anyway
        {6, 7, 6, 1},                     // grey scheme
        {0, 1, 12, 0},                    // a single slice keeps the first brush
        {24, 25, 12, 1},  {3, 4, 0, -1},  // no brushes
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PieBrushIndex(c.slice, c.count, c.brushes), c.expected) << c.slice << "/" << c.count;
    }
}

TEST(ChartTextTest, NumbersAndPieLabels) {
    EXPECT_EQ(FormatChartNumber(2.5, NumberStyle::Rounded), "2");  // "%.0f" rounds half to even
    EXPECT_EQ(FormatChartNumber(3.7, NumberStyle::Rounded), "4");
    EXPECT_EQ(FormatChartNumber(5000000000.0, NumberStyle::Integer), "5000000000");
    EXPECT_EQ(FormatChartNumber(-4, NumberStyle::Integer), "0");
    EXPECT_EQ(FormatChartNumber(1e30, NumberStyle::Integer), "9223372036854775807");

    EXPECT_EQ(PieLabelText("A", 2, 3, NumberStyle::Rounded), "A - 67%(2)");
    EXPECT_EQ(PieLabelText("A", 2, 3, NumberStyle::Integer), "A - 66%(2)");  // the mailer truncates
    EXPECT_EQ(PieLabelText("B", 6000000000.0, 8000000000.0, NumberStyle::Integer), "B - 75%(6000000000)");
    EXPECT_EQ(PieLabelText("%1 %d", 1, 1, NumberStyle::Integer), "%1 %d - 100%(1)");
}

TEST(ChartTextTest, ThreePercentShare) {
    EXPECT_TRUE(BelowPieShare(2.99, 100));
    EXPECT_FALSE(BelowPieShare(3, 100));
    EXPECT_TRUE(BelowPieShare(1, 100));
    EXPECT_FALSE(BelowPieShare(97, 100));
}

TEST(ChartTextTest, MessageFontShrinksUntilTheTextFits) {
    // A text 10 pixels wide per tenth of a point.
    auto tenPerTenth = [](int tenths) { return tenths * 10; };
    struct Case {
        QSize area;
        int expected;
    };
    const Case cases[] = {
        {QSize(5000, 200), 100},  // fits at half the height
        {QSize(1000, 200), 80},   // 1000 > 800: to 4/5
        {QSize(900, 200), 64},    // to 4/5 twice
        {QSize(400, 200), 32},    // 1000 > 2 × 320: halved, then to 4/5 twice
        {QSize(0, 0), 1},         // nothing to fit into: stops at the smallest size
        {QSize(0, 400), 1},      {QSize(3, 1), 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MessageFontTenths(c.area, tenPerTenth), c.expected)
            << c.area.width() << "x" << c.area.height();
    }
    // A text that never fits still ends the loop.
    EXPECT_EQ(MessageFontTenths(QSize(10, 1000), [](int) { return std::numeric_limits<int>::max(); }), 1);
}

}  // namespace
