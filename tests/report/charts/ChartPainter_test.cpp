// The painting routine on images and a PDF page: hit-test data, the degenerate charts that must neither
// crash nor loop, and texts in a caller's font on a large page.
#include <gtest/gtest.h>

#include <QPainter>
#include <QPdfWriter>

#include <cstdio>
#include <filesystem>
#include <numbers>

#include "report/charts/BarLayout.h"
#include "report/charts/ChartPainter.h"
#include "tests/report/charts/ChartTestSupport.h"
#include "tests/support/TestFolder.h"

namespace {

using chart_test::PixelAtAngle;

// Each Paint call stores what PaintChart returns in `hits`, so assertions can compare the hit data
// against the painted pixels.
class ChartPainterTest : public ::testing::Test {
  protected:
    // Fonts need an application object, which EnsureGui creates once for the whole program.
    void SetUp() override { chart_test::EnsureGui(); }

    /// Paints the model into a white image of `size`; `hits` gets what was drawn where.
    QImage Paint(const ChartModel& model, QSize size, const ChartPaintOptions& options = {}) {
        QImage image(size, QImage::Format_RGB32);
        // Red fill, so a pixel still red after painting shows that the chart did not paint its own
        // background.
        image.fill(Qt::red);
        QPainter painter(&image);
        // Each call replaces `hits`, so after a second Paint only the second model's hit data
        // remains.
        hits = PaintChart(painter, QRect(QPoint(0, 0), size), model, options);
        return image;
    }

    ChartHits hits;
};

ChartModel Model(ChartType type, std::initializer_list<double> values, int scheme = 2) {
    ChartModel model;
    model.SetType(type);
    model.SetColorScheme(scheme);
    for (double value : values) {
        // The label takes the item count before adding, so the first item is "item 0", the text
        // the PDF check looks for.
        model.AddValue(value, QStringLiteral("item %1").arg(model.Items().size()), QStringLiteral("tip"));
    }
    return model;
}

TEST_F(ChartPainterTest, PieSlicesAreHitWhereTheyArePainted) {
    const ChartModel model = Model(ChartType::Pie, {97, 1, 1, 1});
    const QImage image = Paint(model, QSize(503, 293));
    // Only the 97 % item gets a slice. The three 1 % items fall under the 3 % share and become the
    // Others wedge, which has no hit entry.
    ASSERT_EQ(hits.slices.size(), 1u);
    // 503 × 293 gives the centre (251, 146) and radius min(146, 251) − 50 = 96, so the bounds
    // start at (155, 50) and are 192 pixels square.
    EXPECT_EQ(hits.pieBounds, QRect(251 - 96, 146 - 96, 192, 192));
    const QPointF centre(251, 146);
    // The probe point is 60 pixels out, inside the 96 radius. Angles run counter-clockwise from 3
    // o'clock, so y is subtracted for screen coordinates.
    auto at = [&](double degrees) {
        const double a = degrees * std::numbers::pi / 180;
        return QPoint(static_cast<int>(251 + 60 * std::cos(a)), static_cast<int>(146 - 60 * std::sin(a)));
    };
    EXPECT_EQ(PieTipIndex(hits, at(100)), 0);
    EXPECT_EQ(PixelAtAngle(image, centre, 96, 100), SchemeBrushes(2)[0]);
    // The 97 % slice sweeps 349.2°, leaving 349.2° to 360° as Others, which contains 355°.
    EXPECT_EQ(PieTipIndex(hits, at(355)), -1);  // the white "Others" wedge
    EXPECT_EQ(PixelAtAngle(image, centre, 96, 355), QColor(Qt::white));
    EXPECT_EQ(PieTipIndex(hits, QPoint(5, 5)), -1);

    const ChartModel halves = Model(ChartType::Pie, {1, 1});
    Paint(halves, QSize(503, 293));
    // Two equal items: slice 0 covers 0°–180° and slice 1 covers 180°–360°.
    EXPECT_EQ(PieTipIndex(hits, at(90)), 0);
    EXPECT_EQ(PieTipIndex(hits, at(270)), 1);
}

TEST_F(ChartPainterTest, ScreenBarsAreRecordedForTooltips) {
    ChartModel model = Model(ChartType::Bar, {4, 8, 2});
    ChartPaintOptions options;
    options.scroll = 60;  // item 1 first, at the left edge
    const QImage image = Paint(model, QSize(120, 200), options);
    // RecordBarRects copies the painted rectangles into the items. Item 0 is scrolled off the left
    // edge, so its rect stays null.
    RecordBarRects(model, hits);
    EXPECT_TRUE(model.Items()[0].barRect.isNull());
    ASSERT_FALSE(model.Items()[1].barRect.isNull());
    EXPECT_EQ(model.Items()[1].barRect.left(), 0);
    const QPoint inside = model.Items()[1].barRect.center();
    // BarTipIndex is given the same scroll and slot width the painting used, to map the point back
    // to item 1.
    EXPECT_EQ(BarTipIndex(model.Items(), inside, 60, model.SlotWidth()), 1);
    EXPECT_EQ(image.pixelColor(inside), SchemeBrushes(2)[1]);
    EXPECT_EQ(image.pixelColor(model.Items()[2].barRect.center()), SchemeBrushes(2)[2]);
    EXPECT_EQ(BarTipIndex(model.Items(), QPoint(100, 170), 60, model.SlotWidth()), -1);  // past the last bar
}

TEST_F(ChartPainterTest, NoBrushesLeaveOutlinedWhiteBars) {
    // Scheme 0 has no brushes, so bars are left white inside with a black outline.
    const ChartModel bars = Model(ChartType::Bar, {5, 5}, 0);
    const QImage image = Paint(bars, QSize(200, 200));
    ASSERT_EQ(hits.bars.size(), 2u);
    const QRect bar = hits.bars[0].rect;
    EXPECT_EQ(image.pixelColor(bar.center()), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(bar.left(), bar.center().y()), QColor(Qt::black));

    const ChartModel pie = Model(ChartType::Pie, {5, 5}, 0);
    const QImage round = Paint(pie, QSize(300, 300));
    EXPECT_EQ(hits.slices.size(), 2u);
    // (150, 110) is 40 pixels above the centre of the 300 × 300 pie, inside the circle.
    EXPECT_EQ(round.pixelColor(150, 110), QColor(Qt::white));
}

TEST_F(ChartPainterTest, DegenerateChartsPaintAndReturn) {
    struct Case {
        const char* name;
        ChartType type;
        int items;
        QSize size;
        bool fitted;
    };
    const Case cases[] = {
        {"zero-sized bar area", ChartType::Bar, 3, QSize(1, 1), false},
        {"zero-sized pie area", ChartType::Pie, 3, QSize(1, 1), false},
        {"pie radius below 0", ChartType::Pie, 2, QSize(90, 90), false},
        {"more bars than pixels on screen", ChartType::Bar, 100000, QSize(50, 80), false},
        {"more bars than pixels, fitted", ChartType::Bar, 100000, QSize(50, 80), true},
        {"more slices than pixels", ChartType::Pie, 30, QSize(150, 150), false},
    };
    for (const Case& c : cases) {
        ChartModel model;
        model.SetType(c.type);
        model.SetColorScheme(1);
        for (int i = 0; i < c.items; ++i) {
            // Values cycle through 1, 2 and 3, so no item is zero.
            model.AddValue(i % 3 + 1, "x");
        }
        ChartPaintOptions options;
        options.fittedBars = c.fitted;
        const QImage image = Paint(model, c.size, options);
        // The check is white, not red: even these cases paint their background and return.
        EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white)) << c.name;  // the background was painted
    }
    // Nothing to paint onto at all.
    QImage none(1, 1, QImage::Format_RGB32);
    QPainter painter(&none);
    // An empty rectangle records no slices, and any tip lookup then finds nothing.
    const ChartHits empty = PaintChart(painter, QRect(), Model(ChartType::Pie, {1, 2}), {});
    EXPECT_TRUE(empty.slices.empty());
    EXPECT_EQ(PieTipIndex(empty, QPoint(0, 0)), -1);
}

TEST_F(ChartPainterTest, PageTextsInTheCallersFont) {
    const std::filesystem::path folder = test_support::FreshTestFolder("charts-pdf");
    const std::string path = (folder / "page.pdf").string();
    {
        QPdfWriter writer(QString::fromStdString(path));
        writer.setResolution(300);  // an A4 page about 2480 pixels wide: the printing radius rule
        QPainter painter(&writer);
        QFont heading(QStringLiteral("Times New Roman"));
        heading.setPointSize(12);
        const QRect page = painter.viewport();
        // The checks below rely on the viewport being wider than 2048 pixels.
        ASSERT_GT(page.width(), 2048);
        // For a printed page, bars are fitted and margins scale by the page width over 600.
        const ChartPaintOptions options = PrintedChartOptions(heading, page.width(), 600);
        EXPECT_TRUE(options.fittedBars);
        EXPECT_DOUBLE_EQ(options.marginScale, page.width() / 600.0);
        PaintChart(painter, page, Model(ChartType::Pie, {97, 1, 1, 1}), options);
        writer.newPage();
        PaintChart(painter, page, Model(ChartType::Bar, {3000000000.0, 12}), options);
    }
    const std::string text_path = (folder / "page.txt").string();
    // Needs pdftotext on the PATH. The paths are single-quoted so the shell keeps them whole.
    ASSERT_EQ(std::system(("pdftotext -layout '" + path + "' '" + text_path + "'").c_str()), 0);
    const std::string text = test_support::ReadFileBytes(text_path);
    // The label follows the PieLabelText pattern "name - percent%(value)".
    EXPECT_NE(text.find("item 0 - 97%(97)"), std::string::npos) << text;
    EXPECT_NE(text.find("Others"), std::string::npos);
    // 3,000,000,000 is more than a 32-bit int holds, yet it must be printed in full.
    EXPECT_NE(text.find("3000000000"), std::string::npos);
    std::filesystem::remove_all(folder);
}

}  // namespace
