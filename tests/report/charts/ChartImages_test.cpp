// The image files of both programs: sizes, the BMP header, JPEG read back, colours at bar centres and
// slice angles, and the images that are refused.
#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>

#include <cstdint>
#include <cstring>
#include <filesystem>

#include "report/charts/ChartModel.h"
#include "report/charts/DesktopChartImages.h"
#include "report/charts/MailerChartImages.h"
#include "tests/report/charts/ChartTestSupport.h"
#include "tests/support/TestFolder.h"

namespace {

using chart_test::Near;
using chart_test::PixelAtAngle;

class ChartImagesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        chart_test::EnsureGui();
        folder_ = test_support::FreshTestFolder("charts");
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string Path(const char* name) const { return (folder_ / name).string(); }

    std::filesystem::path folder_;
};

std::vector<ChartItem> Items(std::initializer_list<double> values) {
    std::vector<ChartItem> items;
    for (double value : values) {
        std::string label = "c";
        label += std::to_string(items.size());
        items.push_back(ChartItem{value, label});
    }
    return items;
}

std::vector<ChartItem> EqualItems(int count, double value) {
    std::vector<ChartItem> items;
    for (int i = 0; i < count; ++i) {
        items.push_back(ChartItem{value, std::to_string(i)});
    }
    return items;
}

std::uint32_t Le32(const std::string& bytes, size_t at) {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}
std::uint16_t Le16(const std::string& bytes, size_t at) {
    std::uint16_t value = 0;
    std::memcpy(&value, bytes.data() + at, 2);
    return value;
}

TEST_F(ChartImagesTest, MailerImageSizes) {
    struct Case {
        const char* name;
        ChartKind kind;
        std::vector<ChartItem> items;
        int width;
    };
    const Case cases[] = {
        {"bars3", ChartKind::Bar, Items({5, 10, 2}), 160},
        {"bars1", ChartKind::Bar, Items({7}), 80},
        {"bars30", ChartKind::Bar, EqualItems(30, 4), 1240},
        {"noitems", ChartKind::Bar, {}, 503},
        {"allzero", ChartKind::Bar, Items({0, 0}), 503},
        {"pie", ChartKind::Pie, Items({5, 10, 2}), 503},
        {"pieempty", ChartKind::Pie, {}, 503},
    };
    MailerChartImages images;
    EXPECT_EQ(images.Extension(), ".jpg");
    for (const Case& c : cases) {
        const std::string path = Path((std::string(c.name) + ".jpg").c_str());
        ASSERT_TRUE(images.Save(c.kind, c.items, path).Ok()) << c.name;
        QImageReader reader(QString::fromStdString(path));
        EXPECT_EQ(reader.format(), "jpeg") << c.name;
        const QImage image = reader.read();
        EXPECT_EQ(image.size(), QSize(c.width, 293)) << c.name;
    }
}

TEST_F(ChartImagesTest, MailerNoDataImageIsWhiteAroundTheMessage) {
    MailerChartImages images;
    const std::string path = Path("bar.jpg");
    ASSERT_TRUE(images.Save(ChartKind::Bar, {}, path).Ok());
    const QImage image(QString::fromStdString(path));
    // No bars: the corners and the plot's bar area are white; the message sits in the middle row.
    EXPECT_TRUE(Near(image.pixelColor(5, 5), Qt::white, 8));
    EXPECT_TRUE(Near(image.pixelColor(40, 250), Qt::white, 8));
    bool inked = false;
    for (int x = 0; x < image.width(); ++x) {
        inked = inked || image.pixelColor(x, 146).lightness() < 128;
    }
    EXPECT_TRUE(inked);
}

TEST_F(ChartImagesTest, MailerBarColoursRepeatAfterTwelve) {
    MailerChartImages images;
    const std::string path = Path("bar.jpg");
    ASSERT_TRUE(images.Save(ChartKind::Bar, EqualItems(13, 9), path).Ok());
    const QImage image(QString::fromStdString(path));
    const auto colours = SchemeBrushes(2);
    // Slots of 40 pixels from x = 20; bars 36 wide, full height for equal values.
    for (int i = 0; i < 13; ++i) {
        EXPECT_TRUE(Near(image.pixelColor(20 + 40 * i + 18, 200), colours[i % 12], 12)) << i;
    }
}

TEST_F(ChartImagesTest, DesktopBmpHeaderAndBottomUpRows) {
    DesktopChartImages images(QSize(300, 200), 2);
    EXPECT_EQ(images.Extension(), ".bmp");
    const std::string path = Path("bar.bmp");
    ASSERT_TRUE(images.Save(ChartKind::Bar, Items({3, 1}), path).Ok());
    const std::string bytes = test_support::ReadFileBytes(path);
    ASSERT_GE(bytes.size(), 54u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(Le32(bytes, 2), bytes.size());
    EXPECT_EQ(Le32(bytes, 6), 0u);    // two reserved words
    EXPECT_EQ(Le32(bytes, 10), 54u);  // bits right after the headers: no colour table at 24 bits
    EXPECT_EQ(Le32(bytes, 14), 40u);
    EXPECT_EQ(static_cast<std::int32_t>(Le32(bytes, 18)), 300);
    EXPECT_EQ(static_cast<std::int32_t>(Le32(bytes, 22)), 200);  // positive: bottom-up rows
    EXPECT_EQ(Le16(bytes, 26), 1);
    EXPECT_EQ(Le16(bytes, 28), 24);
    EXPECT_EQ(Le32(bytes, 30), 0u);  // uncompressed
    const size_t row = (300 * 3 + 3) / 4 * 4;
    EXPECT_EQ(bytes.size(), 54 + row * 200);

    // The first item's bar (scheme colour 0) is at the bottom left: in the file's first rows.
    // Screen layout: bar 0 spans x 20..56 and ends 20 pixels above the bottom.
    const size_t pixel = 54 + row * 25 + 3 * 38;
    const QColor first = SchemeBrushes(2)[0];
    EXPECT_EQ(static_cast<unsigned char>(bytes[pixel + 2]), first.red());
    EXPECT_EQ(static_cast<unsigned char>(bytes[pixel + 1]), first.green());
    EXPECT_EQ(static_cast<unsigned char>(bytes[pixel]), first.blue());
}

TEST_F(ChartImagesTest, DesktopImageSizesFollowTheChartArea) {
    struct Case {
        ChartKind kind;
        int count;
        QSize expected;
    };
    const Case cases[] = {
        {ChartKind::Pie, 50, QSize(400, 250)},
        {ChartKind::Bar, 5, QSize(400, 250)},      // 5 bars need 240: the area's width
        {ChartKind::Bar, 50, QSize(2040, 250)},    // 40 × 50 + 40
        {ChartKind::Bar, 818, QSize(32760, 250)},  // the widest that is made
    };
    DesktopChartImages images(QSize(400, 250), 1);
    for (const Case& c : cases) {
        const std::string path = Path("chart.bmp");
        ASSERT_TRUE(images.Save(c.kind, EqualItems(c.count, 2), path).Ok()) << c.count;
        EXPECT_EQ(QImage(QString::fromStdString(path)).size(), c.expected) << c.count;
    }
}

TEST_F(ChartImagesTest, RefusedImagesLeaveThePreviousFile) {
    const std::string path = Path("bar.bmp");
    DesktopChartImages desktop(QSize(400, 250), 2);
    ASSERT_TRUE(desktop.Save(ChartKind::Bar, Items({1, 2}), path).Ok());
    const std::string before = test_support::ReadFileBytes(path);

    // 819 bars need 32,800 pixels: refused, not cut.
    const ReportResult wide = desktop.Save(ChartKind::Bar, EqualItems(819, 1), path);
    EXPECT_EQ(wide.status, ReportStatus::ImageFailed);
    EXPECT_EQ(wide.path, path);
    MailerChartImages mailer;
    EXPECT_EQ(mailer.Save(ChartKind::Bar, EqualItems(819, 1), Path("bar.jpg")).status,
              ReportStatus::ImageFailed);

    // A chart area of no size makes no image.
    DesktopChartImages empty(QSize(0, 0), 2);
    EXPECT_EQ(empty.Save(ChartKind::Pie, Items({1, 2}), path).status, ReportStatus::ImageFailed);
    EXPECT_EQ(test_support::ReadFileBytes(path), before);
    EXPECT_FALSE(std::filesystem::exists(Path("bar.jpg")));

    const std::string missing = Path("no-such-folder/pie.bmp");
    const ReportResult unopened = desktop.Save(ChartKind::Pie, Items({1}), missing);
    EXPECT_EQ(unopened.status, ReportStatus::OpenFailed);
    EXPECT_EQ(unopened.path, missing);
}

TEST_F(ChartImagesTest, PieSlicesAtTheirAngles) {
    // 503 × 293: radius min(146, 251) - 50 = 96 around (251, 146).
    const QPointF centre(251, 146);
    const double radius = 96;
    const auto colours = SchemeBrushes(2);
    MailerChartImages mailer;

    // 97, 1, 1, 1: one slice of 97 %; the three small items leave a white "Others" wedge.
    ASSERT_TRUE(mailer.Save(ChartKind::Pie, Items({97, 1, 1, 1}), Path("pie.jpg")).Ok());
    QImage image(QString::fromStdString(Path("pie.jpg")));
    EXPECT_TRUE(Near(PixelAtAngle(image, centre, radius, 90), colours[0], 12));
    EXPECT_TRUE(Near(PixelAtAngle(image, centre, radius, 340), colours[0], 12));
    EXPECT_TRUE(Near(PixelAtAngle(image, centre, radius, 355), Qt::white, 12));

    // A single item: a full circle in the first colour.
    ASSERT_TRUE(mailer.Save(ChartKind::Pie, Items({5}), Path("one.jpg")).Ok());
    image.load(QString::fromStdString(Path("one.jpg")));
    for (double degrees : {10.0, 100.0, 200.0, 300.0}) {
        EXPECT_TRUE(Near(PixelAtAngle(image, centre, radius, degrees), colours[0], 12)) << degrees;
    }

    // 13 equal slices: the 13th would repeat the first colour next to it and takes the second.
    DesktopChartImages desktop(QSize(503, 293), 2);
    ASSERT_TRUE(desktop.Save(ChartKind::Pie, EqualItems(13, 1), Path("pie13.bmp")).Ok());
    image.load(QString::fromStdString(Path("pie13.bmp")));
    const double sweep = 360.0 / 13;
    for (int k = 0; k < 13; ++k) {
        const QColor expected = k == 12 ? colours[1] : colours[k];
        EXPECT_TRUE(Near(PixelAtAngle(image, centre, radius, sweep * (k + 0.5)), expected)) << k;
    }
}

TEST_F(ChartImagesTest, TooSmallSharesDrawNoSlices) {
    // 34 equal items: each under 3 %, so no slice is drawn and the message takes the area.
    DesktopChartImages desktop(QSize(503, 293), 2);
    ASSERT_TRUE(desktop.Save(ChartKind::Pie, EqualItems(34, 1), Path("pie.bmp")).Ok());
    const QImage image(QString::fromStdString(Path("pie.bmp")));
    EXPECT_EQ(image.pixelColor(251, 146 - 60), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(251, 146 + 60), QColor(Qt::white));
}

}  // namespace
