// Bar geometry: the scrolled screen layout, the fitted layout, the chart size and the bar under the mouse.
#include <gtest/gtest.h>

#include "report/charts/BarLayout.h"

namespace {

std::vector<CNSChartValue> Values(std::initializer_list<double> values) {
    std::vector<CNSChartValue> items;
    for (double value : values) {
        items.push_back(CNSChartValue{value, QString::number(items.size()), QString(), QRect()});
    }
    return items;
}

std::vector<CNSChartValue> Equal(int count) {
    std::vector<CNSChartValue> items(count);
    for (auto& item : items) {
        item.value = 1;
    }
    return items;
}

TEST(ScrollingBarLayoutTest, BarsFromTheLeftMarginWithHeightsByValue) {
    // Area 200 × 230: plot from y 30 to 210, usable height 170.
    const auto bars = ScrollingBarLayout(QRect(0, 0, 200, 230), Values({10, 5, 0}), 10, 0, 40);
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_EQ(bars[0].bar, RectLtrb(20, 40, 56, 210));  // full height: 10 below the plot's top
    EXPECT_EQ(bars[1].bar, RectLtrb(60, 125, 96, 210));
    EXPECT_EQ(bars[2].bar.height(), 0);
    EXPECT_EQ(bars[0].valueBox, RectLtrb(20, 24, 56, 39));
    EXPECT_EQ(bars[1].labelBox, RectLtrb(60, 212, 96, 227));
}

TEST(ScrollingBarLayoutTest, ScrollPositionPicksTheFirstBarAndItsOffset) {
    struct Case {
        int scroll;
        int firstItem;
        int firstLeft;
    };
    const Case cases[] = {{0, 0, 20}, {20, 0, 0}, {35, 0, -15}, {60, 1, 0}, {75, 1, -15}, {419, 9, -39}};
    const auto items = Equal(50);
    for (const Case& c : cases) {
        const auto bars = ScrollingBarLayout(QRect(0, 0, 200, 230), items, 1, c.scroll, 40);
        ASSERT_FALSE(bars.empty()) << c.scroll;
        EXPECT_EQ(bars[0].item, c.firstItem) << c.scroll;
        EXPECT_EQ(bars[0].bar.left(), c.firstLeft) << c.scroll;
        // Only the bars that reach into the 200-pixel area: width / slot + 2.
        EXPECT_EQ(bars.size(), 7u) << c.scroll;
    }
    // Scrolled near the end: no bar past the last item.
    const auto tail = ScrollingBarLayout(QRect(0, 0, 200, 230), items, 1, 40 * 48 + 20, 40);
    ASSERT_EQ(tail.size(), 2u);
    EXPECT_EQ(tail.back().item, 49);
}

TEST(ScrollingBarLayoutTest, DegenerateAreasAndSlots) {
    const auto items = Values({4, 8});
    EXPECT_TRUE(ScrollingBarLayout(QRect(0, 0, 200, 230), items, 8, 0, 0).empty());
    // An area lower than its margins gives flat bars, not inverted ones.
    for (const auto& bar : ScrollingBarLayout(QRect(0, 0, 0, 0), items, 8, 0, 40)) {
        EXPECT_LE(bar.bar.height(), 0);
    }
    // A maximum of 0 (all values 0) divides by 1.
    for (const auto& bar : ScrollingBarLayout(QRect(0, 0, 200, 230), Values({0, 0}), 0, 0, 40)) {
        EXPECT_EQ(bar.bar.height(), 0);
    }
}

TEST(ChartSizeTest, BarChartsWidenForAllBars) {
    ChartModel model;
    EXPECT_EQ(ChartSize(QSize(300, 200), ChartType::Bar, model).width, 300);
    for (int i = 0; i < 10; ++i) {
        model.AddValue(0, "zero");
    }
    EXPECT_EQ(ChartSize(QSize(300, 200), ChartType::Bar, model).width, 300);  // sum 0: "No data!"
    model.AddValue(1, "one");
    EXPECT_EQ(ChartSize(QSize(300, 200), ChartType::Bar, model).width, 40 * 11 + 40);
    EXPECT_EQ(ChartSize(QSize(600, 200), ChartType::Bar, model).width, 600);
    EXPECT_EQ(ChartSize(QSize(300, 200), ChartType::Pie, model).width, 300);
    EXPECT_EQ(ChartSize(QSize(300, 200), ChartType::Bar, model).height, 200);
}

// Texts 7 pixels wide per character at 15 pixels, scaled with the height; a line is the height + 3.
QSize FakeMeasure(const QString& text, int pixels) {
    return QSize(static_cast<int>(text.size()) * 7 * pixels / 15, pixels + 3);
}

TEST(FittedBarLayoutTest, MailerGeometry) {
    // Three bars in 40 × 4 by 293: plot 20..140 wide, slot 40, bar 36; line height 18.
    const auto layout = FittedBarLayout(QRect(0, 0, 160, 293), Values({100, 50, 0}), 100, 20, 15,
                                        NumberStyle::Integer, FakeMeasure);
    EXPECT_EQ(layout.fontHeight, 15);  // "66/66" is 35 wide: fits a bar of 36
    ASSERT_EQ(layout.bars.size(), 3u);
    const int plotTop = 18 + 20, plotBottom = 293 - 38;
    EXPECT_EQ(layout.bars[0].bar, RectLtrb(20, plotTop + 10, 56, plotBottom));
    EXPECT_EQ(layout.bars[1].bar, RectLtrb(60, plotBottom - (plotBottom - plotTop - 10) / 2, 96, plotBottom));
    EXPECT_EQ(layout.bars[2].bar.left(), 100);
    EXPECT_EQ(layout.bars[0].valueBox, RectLtrb(20, plotTop + 10 - 1 - 18, 56, plotTop + 10 - 1));
    EXPECT_EQ(layout.bars[2].labelBox, RectLtrb(100, plotBottom + 2, 136, plotBottom + 20));
}

TEST(FittedBarLayoutTest, WideFiguresShrinkTheFont) {
    // "123456789" is 63 wide at 15 pixels; the bar is 36: 15 × 36 / 63 - 1 = 7.
    const auto layout = FittedBarLayout(QRect(0, 0, 160, 293), Values({123456789, 5, 6}), 123456789, 20, 15,
                                        NumberStyle::Integer, FakeMeasure);
    EXPECT_EQ(layout.fontHeight, 7);
    EXPECT_EQ(layout.bars[0].labelBox.height(), 10);
}

TEST(FittedBarLayoutTest, MoreItemsThanPixels) {
    const auto layout =
        FittedBarLayout(QRect(0, 0, 100, 293), Equal(5000), 1, 20, 15, NumberStyle::Integer, FakeMeasure);
    ASSERT_EQ(layout.bars.size(), 5000u);
    EXPECT_EQ(layout.fontHeight, 1);
    for (const auto& bar : layout.bars) {
        ASSERT_EQ(bar.bar.width(), 0);
    }
    EXPECT_TRUE(FittedBarLayout(QRect(0, 0, 0, 0), Values({1}), 1, 20, 15, NumberStyle::Rounded, FakeMeasure)
                    .bars.at(0)
                    .bar.isEmpty());
}

TEST(BarTipIndexTest, OnlyInsideTheStoredBarOfAnExistingSlot) {
    auto items = Values({10, 5});
    const auto bars = ScrollingBarLayout(QRect(0, 0, 200, 230), items, 10, 0, 40);
    for (const auto& bar : bars) {
        items[bar.item].barRect = bar.bar;
    }
    struct Case {
        QPoint point;
        int scroll;
        int expected;
    };
    const Case cases[] = {
        {QPoint(30, 100), 0, 0},     {QPoint(70, 200), 0, 1},
        {QPoint(70, 100), 0, -1},   // above the shorter bar
        {QPoint(58, 200), 0, -1},   // in the gap between bars
        {QPoint(110, 200), 0, -1},  // past the last bar
        {QPoint(5, 200), 0, -1},    // left of the first slot
        {QPoint(30, 100), 4000, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BarTipIndex(items, c.point, c.scroll, 40), c.expected) << c.point.x() << "," << c.point.y();
    }
    EXPECT_EQ(BarTipIndex(items, QPoint(30, 100), 0, 0), -1);
}

}  // namespace
