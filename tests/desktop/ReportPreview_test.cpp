// The statistics previews: the chart on screen probed by pixels, the view switches, the bucket field,
// printing and PDF through poppler, and the exports.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>

#include "desktop/ChartWidget.h"
#include "desktop/PreviewByTime.h"
#include "desktop/ReportTexts.h"
#include "report/BillingReader.h"
#include "report/ReportPeriodCheck.h"
#include "report/Timeline.h"
#include "report/charts/PieLayout.h"
#include "tests/desktop/ReportPagesTest.h"
#include "tests/report/BillingTree.h"

namespace {

using report_test::Local;

class Preview : public QuillmarkTest {
  protected:
    void SetUp() override {
        QuillmarkTest::SetUp();
        // The period runs from 2024-01-01 00:00:00 to 2024-01-03 23:59:59 local time, which is
        // three days or 72 hours; the bucket test below relies on this for its three day buckets
        // and its six 12-hour buckets.
        m_Period = {Local(2024, 1, 1), Local(2024, 1, 3, 23, 59, 59)};
    }

    /// Contents with the given play counts; every play lasts 10 s, one per hour from the period start.
    void MakeContents(const std::vector<std::string>& ids, const std::vector<int>& counts) {
        // Each id becomes a content of agent "agent" whose file is the id plus ".mp4"; TallyPlay
        // later matches plays by that file name.
        std::vector<_CCONTENT> contents;
        for (const std::string& id : ids)
            contents.push_back({id, "agent", id + ".mp4", 0, ""});
        // Only one player, "p1", is listed, and every play below is tallied with index 0.
        m_Tallies = MakeTallies(contents, "", {"p1"});
        // counts must hold at least ids.size() entries. Play k falls at the period start plus k
        // hours, so a count of 30 fills hours 0 to 29: 24 plays on the first day and 6 on the
        // second. A count above 72 would run past the period end.
        for (std::size_t i = 0; i < ids.size(); ++i)
            for (int k = 0; k < counts[i]; ++k)
                ASSERT_TRUE(TallyPlay(m_Tallies, 0, ids[i] + ".mp4", m_Period.start + 3600 * k, 10));
    }

    template <typename T>
    std::unique_ptr<T> Open() {
        // The fixed 900x600 size keeps the bar and pie geometry the same from run to run, so the
        // pixel probes hit the same places each time.
        auto preview = std::make_unique<T>(m_Tallies, m_Period, m_Prompts);
        preview->resize(900, 600);
        ShowActive(preview.get());
        return preview;
    }

    // Each call grabs and renders the whole chart afresh, so the result reflects the current view
    // type and scroll position.
    static QColor PixelAt(ChartWidget* chart, QPoint point) {
        return chart->grab().toImage().pixelColor(point);
    }

    ReportPeriod m_Period;
    std::vector<ContentTally> m_Tallies;
    PdfPrompts m_Prompts;
};

TEST_F(Preview, BarsAndSlicesShowTheSchemeColoursAndSwitchWithTheRadios) {
    MakeContents({"A", "B", "C"}, {10, 5, 2});
    auto preview = Open<PreviewByFile>();
    ChartWidget* chart = preview->Chart();
    // The bar rectangles are read only after a grab, so they are those of this rendered frame.
    const QImage bars = chart->grab().toImage();
    const auto& items = chart->Model().Items();
    // Item i is expected in brushes[i], in the scheme's order. This holds here because the three
    // items come in play-count order (10, 5, 2).
    const std::vector<QColor> brushes = SchemeBrushes(kPreviewColorScheme);
    ASSERT_EQ(items.size(), 3u);
    std::vector<QColor> barProbes;
    for (int i = 0; i < 3; ++i) {
        const QRect bar = items[i].barRect;
        ASSERT_FALSE(bar.isEmpty()) << i;
        barProbes.push_back(bars.pixelColor(bar.center()));
        EXPECT_EQ(barProbes.back(), brushes[i]) << "bar " << i;
        EXPECT_EQ(chart->ItemAt(bar.center()), i);
    }
    // A has 10 plays and B has 5, so A's bar must be the taller one.
    EXPECT_GT(items[0].barRect.height(), items[1].barRect.height());
    // Row 3 at the tallest bar's x is still above the bar, so it must show the white background.
    EXPECT_EQ(bars.pixelColor(items[0].barRect.center().x(), 3), QColor(Qt::white))
        << "above the tallest bar";
    // 60 px right of the last bar, at a height inside the bars, the chart has no bar, so ItemAt
    // must return -1.
    EXPECT_EQ(chart->ItemAt(QPoint(items[2].barRect.right() + 60, items[0].barRect.center().y())), -1);

    Find<QRadioButton>(preview.get(), "pieRadio")->click();
    ASSERT_EQ(chart->Model().Type(), ChartType::Pie);
    const QImage pie = chart->grab().toImage();
    const QRect bounds = chart->Hits().pieBounds;
    ASSERT_FALSE(bounds.isEmpty());
    // The slices are laid out with the same function and brush count the chart uses, so each
    // slice's angles and brush index can be compared with the rendered pie.
    const PieSlices slices = LayoutPieSlices(items, chart->Model().Sum(), static_cast<int>(brushes.size()));
    ASSERT_EQ(slices.slices.size(), 3u);
    for (const PieSlice& slice : slices.slices) {
        // The slice's mid-angle is converted to radians. Below, y is subtracted because screen y
        // grows downward while the angles turn counter-clockwise. The probe sits width/4 from the
        // centre, half the radius, well inside the slice.
        const double middle = (slice.startDegrees + slice.sweepDegrees / 2) * M_PI / 180;
        const QPoint probe(bounds.center().x() + static_cast<int>(bounds.width() / 4 * std::cos(middle)),
                           bounds.center().y() - static_cast<int>(bounds.width() / 4 * std::sin(middle)));
        EXPECT_EQ(pie.pixelColor(probe), brushes[slice.brush]) << "slice " << slice.item;
        EXPECT_EQ(chart->ItemAt(probe), slice.item);
    }
    // At least one old bar centre must change colour, which shows the pie really replaced the bars
    // and not just the model type.
    int changed = 0;
    for (int i = 0; i < 3; ++i)
        changed += pie.pixelColor(items[i].barRect.center()) != barProbes[i];
    EXPECT_GT(changed, 0) << "the bar probes must see the pie";
    EXPECT_EQ(chart->ItemAt(QPoint(2, 2)), -1);

    // Duration refills the same items with seconds.
    Find<QRadioButton>(preview.get(), "durationRadio")->click();
    // A had 10 plays of 10 s each, so its duration value is 100 s.
    EXPECT_EQ(chart->Model().Items()[0].value, 100.0);
}

TEST_F(Preview, ManyBarsScrollAndTheLaterBarsComeIntoView) {
    MakeContents({"A"}, {1});
    // 60 contents with one 5 s play each replace the tallies built just above; at 900 px wide they
    // overflow the chart.
    std::vector<_CCONTENT> contents;
    for (int i = 0; i < 60; ++i)
        contents.push_back({"C" + std::to_string(i), "agent", "f" + std::to_string(i), 0, ""});
    m_Tallies = MakeTallies(contents, "", {"p1"});
    for (int i = 0; i < 60; ++i)
        TallyPlay(m_Tallies, 0, "f" + std::to_string(i), m_Period.start, 5);
    auto preview = Open<PreviewByFile>();
    ChartWidget* chart = preview->Chart();
    ASSERT_TRUE(chart->ScrollBar()->isVisible());
    chart->grab();
    // Before scrolling, the last bar lies outside the visible area and its rectangle is empty.
    EXPECT_TRUE(chart->Model().Items()[59].barRect.isEmpty());
    chart->ScrollBar()->setValue(chart->ScrollBar()->maximum());
    const QImage image = chart->grab().toImage();
    const QRect last = chart->Model().Items()[59].barRect;
    ASSERT_FALSE(last.isEmpty());
    EXPECT_LE(last.right(), chart->width());
    // The expectation assumes the scheme's brushes repeat every 12 items: item 59 takes brush 59 %
    // 12 = 11.
    EXPECT_EQ(image.pixelColor(last.center()), SchemeBrushes(kPreviewColorScheme)[59 % 12]);
}

TEST_F(Preview, BucketFieldRefusesOutOfRangeCountsOnceEachAndKeepsTheChart) {
    MakeContents({"A", "B"}, {30, 4});
    auto preview = Open<PreviewByTime>();
    auto* field = Find<QLineEdit>(preview.get(), "bucketCount");
    ChartModel& model = preview->Chart()->Model();
    // The first case's 1-day unit splits the three-day period into three buckets.
    ASSERT_EQ(model.Items().size(), 3u) << "three days of one day each";
    // A's 30 hourly plays put 24 plays in the first day bucket.
    EXPECT_EQ(model.Items()[0].value, 24.0);

    // Each case gives the text typed, whether it passes without a message, and the bucket count
    // that should follow; a refused text must keep the previous chart of 3 buckets.
    struct Case {
        const char* text;
        bool accepted;
        std::size_t buckets;
    };
    // "8784" is the largest count accepted and "8785" is refused, as are empty and zero. "12abc"
    // is accepted and gives one bucket.
    const Case cases[] = {{"", false, 3},     {"0", false, 3}, {"8785", false, 3},
                          {"12abc", true, 1}, {"2", true, 2},  {"8784", true, 1}};
    for (const Case& c : cases) {
        // The message list is cleared per case, so each refusal must produce exactly one message.
        m_Prompts.shown.clear();
        field->setText(c.text);
        EXPECT_EQ(m_Prompts.shown.size(), c.accepted ? 0 : 1) << c.text;
        EXPECT_EQ(model.Items().size(), c.buckets) << c.text;
    }
    // Typing "12" from an empty field passes through 1 (valid) to 12; clearing it shows the message once.
    field->setText("");
    m_Prompts.shown.clear();
    // Index 1 switches the unit to hours, as the 72-hour expectation below shows.
    Find<QComboBox>(preview.get(), "bucketUnit")->setCurrentIndex(1);  // same refused text: not again
    EXPECT_TRUE(m_Prompts.shown.isEmpty());
    field->clear();
    // keyClicks types "1" and then "12"; both are valid, so no message may appear. 72 hours in
    // buckets of 12 gives 6.
    QTest::keyClicks(field, "12");
    EXPECT_TRUE(m_Prompts.shown.isEmpty());
    EXPECT_EQ(model.Items().size(), 6u) << "72 hours in buckets of 12";
    // The first backspace leaves the valid "1"; the second empties the field, and only that one
    // refusal shows the message.
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(m_Prompts.shown, QStringList{kIncorrectPeriodMessage});

    // The tabs switch contents.
    field->setText("1");
    // Tab 1 selects content B; the second line of the print heading must name it as "id (file)".
    Find<QTabBar>(preview.get(), "contentTabs")->setCurrentIndex(1);
    EXPECT_EQ(preview->PrintHeading().split('\n').value(1), "B (B.mp4)");
}

TEST_F(Preview, PrintAndPdfCarryTheHeadingsAndOnePagePerContent) {
    MakeContents({"A", "B", "C"}, {3, 2, 1});
    // An accepted Print dialog now writes to this PDF.
    m_Prompts.pdf = QString::fromStdString(At("all.pdf"));
    auto byTime = Open<PreviewByTime>();
    ChartModel& screen = byTime->Chart()->Model();
    const auto before = screen.Items().size();
    // Print All uses a single Print dialog (one scripted answer) and puts one page per content in
    // the PDF, so the file has 3 pages.
    m_Prompts.prints = {true};
    Find<QPushButton>(byTime.get(), "printAllButton")->click();
    // PdfPrompts records the printer's document name before answering.
    EXPECT_EQ(m_Prompts.documentName, "Quillmark");
    ASSERT_EQ(PdfPages(At("all.pdf")), 3);
    const std::string text = PdfText(At("all.pdf"));
    for (const char* heading : {"A (A.mp4)", "B (B.mp4)", "C (C.mp4)", "Unit: 1 day(s)", "Unit Type: Count"})
        EXPECT_NE(text.find(heading), std::string::npos) << heading;
    // Printing must leave the on-screen model untouched: same item count, and the first label
    // equals BuildTimeline's short label for 86400-second day buckets.
    EXPECT_EQ(screen.Items().size(), before);
    EXPECT_EQ(screen.Items()[0].label,
              QString::fromStdString(
                  BuildTimeline(m_Tallies[0], m_Period, 86400, BucketUnit::Day, false)[0].shortLabel));

    // A refused bucket count prints nothing and never opens the Print dialog.
    Find<QLineEdit>(byTime.get(), "bucketCount")->setText("0");
    // No Print answer is scripted, so if either button opened the Print dialog, ScriptedPrompts
    // would fail the test; each button must only show the refusal message once.
    m_Prompts.shown.clear();
    Find<QPushButton>(byTime.get(), "printAllButton")->click();
    Find<QPushButton>(byTime.get(), "printButton")->click();
    EXPECT_EQ(m_Prompts.shown, (QStringList{kIncorrectPeriodMessage, kIncorrectPeriodMessage}));
    // The by-time preview is destroyed before the by-file preview is opened.
    byTime.reset();

    auto byFile = Open<PreviewByFile>();
    Find<QRadioButton>(byFile.get(), "durationRadio")->click();
    // Save PDF asks for a file name through the files queue, not through the Print dialog.
    m_Prompts.files = {QString::fromStdString(At("one.pdf"))};
    Find<QPushButton>(byFile.get(), "savePdfButton")->click();
    // A single chart fills one page, and the duration view shows in the heading.
    EXPECT_EQ(PdfPages(At("one.pdf")), 1);
    EXPECT_NE(PdfText(At("one.pdf")).find("Unit Type: Duration"), std::string::npos);

    // A PDF that cannot be started says so.
    m_Prompts.files = {QString::fromStdString(At("missing/folder/x.pdf"))};
    m_Prompts.shown.clear();
    Find<QPushButton>(byFile.get(), "savePdfButton")->click();
    EXPECT_TRUE(m_Prompts.shown.contains(qmtext::kPrinterFailed));
    EXPECT_TRUE(m_Prompts.AllUsed());
}

TEST_F(Preview, ThePrintQuestionComesForBarChartsOfMoreThanThirtyItems) {
    struct Case {
        int items;
        bool pie;
        bool asks;
    };
    // 30 bars print without asking and 31 ask. A pie of 40 items never asks, since the question
    // concerns bar charts only.
    for (const Case c : {Case{30, false, false}, Case{31, false, true}, Case{40, true, false}}) {
        std::vector<std::string> ids;
        std::vector<int> counts;
        for (int i = 0; i < c.items; ++i)
            ids.push_back("C" + std::to_string(i)), counts.push_back(1);
        // Each round replaces the tallies and opens a fresh preview, which is destroyed at the end
        // of the iteration.
        MakeContents(ids, counts);
        auto preview = Open<PreviewByFile>();
        if (c.pie)
            Find<QRadioButton>(preview.get(), "pieRadio")->click();
        m_Prompts.shown.clear();
        // Exactly one scripted answer is given. An unexpected question or Print dialog would find
        // its queue empty and fail; AllUsed fails if the expected prompt never came.
        if (c.asks)
            m_Prompts.answers = {Prompts::Answer::No};  // declined: nothing printed
        else
            m_Prompts.prints = {false};  // the Print dialog cancelled
        preview->Print();
        EXPECT_EQ(m_Prompts.shown.contains(qmtext::kTooManyBars), c.asks) << c.items;
        EXPECT_TRUE(m_Prompts.AllUsed()) << c.items;
    }
}

TEST_F(Preview, ExportWritesTheReportAndReportsEachFailedStepOnce) {
    MakeContents({"A", "B"}, {3, 1});
    auto preview = Open<PreviewByFile>();
    const fs::path out = m_Root / "out";
    fs::create_directories(out);
    // The files queue answers the folder choice for the export.
    m_Prompts.files = {QString::fromStdString(out.string())};
    Find<QPushButton>(preview.get(), "exportButton")->click();
    EXPECT_TRUE(fs::exists(out / "Report.html"));
    EXPECT_TRUE(fs::exists(out / "Report_files" / "bar.bmp"));
    // After a complete export both Open and Export are enabled.
    EXPECT_TRUE(Find<QPushButton>(preview.get(), "openButton")->isEnabled());
    EXPECT_TRUE(Find<QPushButton>(preview.get(), "exportButton")->isEnabled());

    m_Prompts.files = {QString::fromStdString(At("figures.csv"))};
    Find<QPushButton>(preview.get(), "exportCsvButton")->click();
    std::ifstream csv(At("figures.csv"));
    std::string header, first;
    std::getline(csv, header);
    std::getline(csv, first);
    // For A: id, file, 3 plays, 30 s (3 × 10 s), then 3. The trailing "\r" remains because getline
    // strips only "\n", so the rows end in CRLF.
    EXPECT_EQ(first, "A,A.mp4,3,30,3\r");

    // A folder whose report names are taken (Report_files a file, Report.html a folder, as a read-only
    // folder fails them): one message per failed step, not one per document.
    const fs::path taken = m_Root / "taken";
    // Report.html made as a folder and Report_files as a file make the export's writes fail there.
    fs::create_directories(taken / "Report.html");
    std::ofstream(taken / "Report_files") << "x";
    m_Prompts.files = {QString::fromStdString(taken.string())};
    m_Prompts.shown.clear();
    Find<QPushButton>(preview.get(), "exportButton")->click();
    // Only the save failures are counted, whatever other messages appear.
    const QStringList failed = m_Prompts.shown.filter("Fail to save the file.");
    // Two contents' pages, the summary, two images: three steps.
    EXPECT_EQ(failed.size(), 3) << m_Prompts.shown.join('|').toStdString();
    // The failed export must leave the existing Report_files file in place.
    EXPECT_TRUE(fs::is_regular_file(taken / "Report_files"));
}

TEST_F(Preview, ACancelledExportSaysTheFolderHoldsAnIncompleteReport) {
    // A year of day pages for many contents takes long enough to be cancelled half way.
    m_Period = {Local(2023, 1, 1), Local(2023, 12, 31, 23, 59, 59)};
    std::vector<std::string> ids;
    for (int i = 0; i < 40; ++i)
        ids.push_back("C" + std::to_string(i));
    MakeContents(ids, std::vector<int>(ids.size(), 1));
    auto preview = Open<PreviewByFile>();
    m_Prompts.files = {QString::fromStdString(At("cancelled"))};
    fs::create_directories(At("cancelled"));
    // Arming the watcher before the click is needed, because the click blocks inside the modal
    // progress window's loop.
    WhenModalNamed("progress", [](QWidget* progress) {
        QTest::qWait(30);
        QTest::keyClick(progress, Qt::Key_Escape);
    });
    Find<QPushButton>(preview.get(), "exportButton")->click();
    EXPECT_TRUE(m_Prompts.shown.contains(qmtext::kExportIncomplete))
        << m_Prompts.shown.join('|').toStdString();
    // After a cancelled export Open stays disabled, but Export is enabled again so it can be
    // retried.
    EXPECT_FALSE(Find<QPushButton>(preview.get(), "openButton")->isEnabled());
    EXPECT_TRUE(Find<QPushButton>(preview.get(), "exportButton")->isEnabled());
    // The last content's file was never reached.
    EXPECT_FALSE(fs::exists(At("cancelled/C39.xls")));
}

TEST_F(Preview, AnUnsafeContentIdWritesNothingOutsideTheFolder) {
    // The content id "../x" points outside the chosen folder.
    MakeContents({"../x", "B"}, {1, 1});
    auto preview = Open<PreviewByTime>();
    const fs::path out = m_Root / "deep" / "out";
    fs::create_directories(out);
    m_Prompts.files = {QString::fromStdString(out.string())};
    Find<QPushButton>(preview.get(), "exportButton")->click();
    // At least one save must fail for the "../x" content.
    EXPECT_FALSE(m_Prompts.shown.filter("Fail to save the file.").isEmpty());
    // rfind(prefix, 0) == 0 is a prefix test, so every entry under "deep" must lie inside "out".
    for (const auto& entry : fs::recursive_directory_iterator(m_Root / "deep"))
        EXPECT_EQ(entry.path().string().rfind(out.string(), 0), 0u) << entry.path();
    EXPECT_FALSE(fs::exists(m_Root / "deep" / "x.html"));
    EXPECT_FALSE(fs::exists(out / "x.html"));
}

TEST_F(Preview, NoContentsShowNoDataAndPrintAllPrintsNothing) {
    MakeContents({}, {});
    auto byTime = Open<PreviewByTime>();
    EXPECT_TRUE(byTime->Chart()->Model().Items().empty());
    // No Print answer is scripted, so opening the Print dialog with no contents would fail the
    // test.
    Find<QPushButton>(byTime.get(), "printAllButton")->click();  // no Print dialog is scripted
    auto byFile = Open<PreviewByFile>();
    // An empty chart still paints its white background.
    EXPECT_EQ(PixelAt(byFile->Chart(), QPoint(3, 3)), QColor(Qt::white));
    EXPECT_TRUE(m_Prompts.AllUsed());
    EXPECT_TRUE(m_Prompts.shown.isEmpty());
}

}  // namespace
