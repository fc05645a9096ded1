/*
 * Runs ExportStatistics end to end on the sample tallies and compares the written documents byte
 * for byte with golden sets. It also checks, through RecordingImages, which chart images are
 * requested, with what labels and values. Failures are forced through a FailingStore that refuses
 * chosen paths or runs out of bytes, through unsafe content ids, through bad periods and through
 * read-only folders. The failure tests expect each problem to be reported with its step, and every
 * other document to be written as in a full export. When writes fail, each document must be either
 * the earlier version or the new one whole. The last test runs under a fixed central European time
 * zone to check day pages across daylight-saving changes.
 */
#include "report/ExportStatistics.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "platform/LocalTime.h"
#include "tests/report/DocumentTestSupport.h"

namespace {

using namespace report_test;

// One subfolder per golden set, named by the `set` argument of ExpectGolden.
const fs::path kGolden = fs::path(NORVALE_FIXTURES_DIR) / "report";

class ExportStatisticsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_Root = test_support::FreshTestFolder("export");
        // Created empty up front, so a test can assert that a refused export left it empty.
        fs::create_directories(Out());
    }
    void TearDown() override {
        // A test may leave these folders read-only, or immutable under root. Both are made
        // writable again, or remove_all could not delete their entries.
        for (const fs::path& folder : {Out() / "Report_files", Out()}) {
            if (fs::exists(folder))
                SetReadOnly(folder, false);
        }
        fs::remove_all(m_Root);
    }

    fs::path Out() const { return m_Root / "out"; }

    /// Every document of the folder (chart images aside) with its bytes.
    static std::map<std::string, std::string> Documents(const fs::path& folder) {
        std::map<std::string, std::string> documents;
        for (const std::string& file : FilesBelow(folder)) {
            // Image files come from the chart sink, not from the exporter's own writing, so they
            // are checked through the recorded calls instead.
            if (file.ends_with(".bmp") || file.ends_with(".jpg"))
                continue;
            documents[file] = test_support::ReadFileBytes(folder / file);
        }
        return documents;
    }

    /// Compares the documents with the golden set byte for byte. NORVALE_UPDATE_GOLDEN=1 rewrites the
    /// set instead (review the result by hand before committing it).
    static void ExpectGolden(const fs::path& folder, const std::string& set) {
        // In update mode the comparison below still runs, against the set just written, so the run
        // passes.
        if (std::getenv("NORVALE_UPDATE_GOLDEN")) {
            fs::remove_all(kGolden / set);
            for (const auto& [file, bytes] : Documents(folder)) {
                fs::create_directories((kGolden / set / file).parent_path());
                std::ofstream(kGolden / set / file, std::ios::binary) << bytes;
            }
        }
        // Names are compared first with ASSERT, so a missing or extra file stops the test before
        // per-file diffs. The per-file check goes through UTF-8 for readable output. The final
        // byte comparison catches what that conversion hides, such as a trailing odd byte.
        std::map<std::string, std::string> golden = Documents(kGolden / set), written = Documents(folder);
        std::vector<std::string> goldenNames, writtenNames;
        for (const auto& entry : golden)
            goldenNames.push_back(entry.first);
        for (const auto& entry : written)
            writtenNames.push_back(entry.first);
        ASSERT_EQ(writtenNames, goldenNames);
        for (const auto& [file, bytes] : golden)
            EXPECT_EQ(Utf16ToUtf8(written[file]), Utf16ToUtf8(bytes)) << file;
        EXPECT_TRUE(written == golden);
    }

    fs::path m_Root;
};

// Leaves the store null unless a test needs a FailingStore.
ExportOptions Options(ReportView view, ChartImages* images, DocumentStore* store = nullptr) {
    ExportOptions options;
    options.view = view;
    options.images = images;
    options.store = store;
    return options;
}

// By file, the bar and pie charts hold one item per content, in tally order, with whole-period
// play counts: AD1 has 3 plays and "AD 2" has 0. Their paths use the sink's extension.
TEST_F(ExportStatisticsTest, ByFileSetOfTheDesktopProgram) {
    RecordingImages images(".bmp");
    ExportOutcome outcome = ExportStatistics(Out().string(), SampleTallies(), SamplePeriod(),
                                             Options(ReportView::ByFile, &images));
    EXPECT_TRUE(outcome.Ok());
    ExpectGolden(Out(), "by_file");
    ASSERT_EQ(images.calls.size(), 2u);
    EXPECT_EQ(images.calls[0].kind, ChartKind::Bar);
    EXPECT_EQ(images.calls[0].path, (Out() / "Report_files/bar.bmp").string());
    EXPECT_EQ(images.calls[1].kind, ChartKind::Pie);
    EXPECT_EQ(images.calls[1].path, (Out() / "Report_files/pie.bmp").string());
    ASSERT_EQ(images.calls[0].items.size(), 2u);
    EXPECT_EQ(images.calls[0].items[0].label, "AD1");
    EXPECT_EQ(images.calls[0].items[0].value, 3);
    EXPECT_EQ(images.calls[0].items[1].label, "AD 2");
    EXPECT_EQ(images.calls[0].items[1].value, 0);
}

// By time with the Duration measure, each content gets its own bar and pie image, named after its
// content id, so "AD 2" keeps its space in the file name.
TEST_F(ExportStatisticsTest, ByTimeSetOfTheMailer) {
    RecordingImages images(".jpg");
    ExportOptions options = Options(ReportView::ByTime, &images);
    options.measure = Measure::Duration;
    options.heading = ReportHeading::DatesOnly;
    EXPECT_TRUE(ExportStatistics(Out().string(), SampleTallies(), SamplePeriod(), options).Ok());
    ExpectGolden(Out(), "by_time");
    std::vector<std::string> paths;
    for (const auto& call : images.calls)
        paths.push_back(fs::relative(call.path, Out()).string());
    EXPECT_EQ(paths, (std::vector<std::string>{"Report_files/AD1_bar.jpg", "Report_files/AD1_pie.jpg",
                                               "Report_files/AD 2_bar.jpg", "Report_files/AD 2_pie.jpg"}));
    // Day buckets from 08:30: the first holds the plays of 5 March, the second the one of 6 March.
    ASSERT_EQ(images.calls[0].items.size(), 2u);
    EXPECT_EQ(images.calls[0].items[0].label, "03/05");
    // The durations are summed as given: P1's 15 plus P2's -3 on 5 March give 12.
    EXPECT_EQ(images.calls[0].items[0].value, 12);
    EXPECT_EQ(images.calls[0].items[1].label, "03/06");
    EXPECT_EQ(images.calls[0].items[1].value, 20);
}

// Each case is refused before anything is written: a zero, empty or overflowing bucket count, 8785
// hourly buckets (one more than the 8784 hours of 366 days), a reversed period, and a period
// spanning 367 days.
TEST_F(ExportStatisticsTest, OutOfRangeBucketCountOrPeriodWritesNothing) {
    struct Case {
        const char* count;
        BucketUnit unit;
        ReportPeriod period;
    };
    const ReportPeriod good = SamplePeriod();
    const Case cases[] = {
        {"0", BucketUnit::Day, good},
        {"", BucketUnit::Hour, good},
        {"8785", BucketUnit::Hour, good},
        {"99999999999999999999", BucketUnit::Day, good},
        {"1", BucketUnit::Day, {good.end, good.start}},
        {"1", BucketUnit::Day, {good.start, good.start + 367 * 86400}},
    };
    for (const Case& c : cases) {
        RecordingImages images(".bmp");
        ExportOptions options = Options(ReportView::ByTime, &images);
        options.bucketCount = c.count;
        options.unit = c.unit;
        ExportOutcome outcome = ExportStatistics(Out().string(), SampleTallies(), c.period, options);
        ASSERT_EQ(outcome.failures.size(), 1u) << c.count;
        EXPECT_EQ(outcome.failures[0].step, ExportStep::Period);
        EXPECT_EQ(outcome.failures[0].result.status, ReportStatus::IncorrectPeriod);
        EXPECT_TRUE(images.calls.empty());
        EXPECT_TRUE(fs::is_empty(Out())) << c.count;
    }
}

// Content ids carrying path parts must be refused with UnsafeName at each step that would build a
// file from them. "../escape" fails at its content page, workbook and chart image, and ".." only
// at its chart image. The summary page is still written, with the slash percent-encoded in its
// link.
TEST_F(ExportStatisticsTest, UnsafeContentIdsWriteNothingOutsideTheFolder) {
    std::vector<ContentTally> tallies = SampleTallies();
    tallies[0].contentId = "../escape";
    tallies[1].contentId = "..";
    fs::create_directories(m_Root / "sibling");
    RecordingImages images(".bmp");
    ExportOutcome outcome =
        ExportStatistics(Out().string(), tallies, SamplePeriod(), Options(ReportView::ByTime, &images));

    std::vector<std::pair<ExportStep, std::string>> failures;
    for (const ExportFailure& failure : outcome.failures) {
        EXPECT_EQ(failure.result.status, ReportStatus::UnsafeName);
        failures.push_back({failure.step, failure.contentId});
    }
    EXPECT_EQ(failures,
              (std::vector<std::pair<ExportStep, std::string>>{{ExportStep::ContentPage, "../escape"},
                                                               {ExportStep::Workbook, "../escape"},
                                                               {ExportStep::ChartImage, "../escape"},
                                                               {ExportStep::ChartImage, ".."}}));
    EXPECT_TRUE(images.calls.empty());
    // The empty sibling folder has no files, so this also shows that nothing was written next to
    // the output folder.
    EXPECT_EQ(FilesBelow(m_Root), std::vector<std::string>{"out/Report.html"});
    std::string page = Utf16ToUtf8(test_support::ReadFileBytes(Out() / "Report.html"));
    EXPECT_NE(page.find("<a href=\"Report_files/..%2Fescape.html\">../escape (spot.mpg)</a>"),
              std::string::npos);
}

// Refusing AD1.html loses every content and day page of both contents. A refused day page loses
// only itself, a refused AD1.xls loses both workbooks, and a refused Report.html loses only the
// summary. Each case gives exactly one OpenFailed failure.
TEST_F(ExportStatisticsTest, DocumentThatCannotBeOpenedSkipsItsStepOnly) {
    struct Case {
        const char* refused;               // the file name that cannot be opened
        std::vector<std::string> missing;  // what the export therefore leaves out
        ExportStep step;
    };
    const Case cases[] = {
        {"AD1.html",
         {"Report_files/AD1.html", "Report_files/AD1_2010_03_05.html", "Report_files/AD1_2010_03_06.html",
          "Report_files/AD 2.html", "Report_files/AD 2_2010_03_05.html", "Report_files/AD 2_2010_03_06.html"},
         ExportStep::ContentPage},
        {"AD1_2010_03_05.html", {"Report_files/AD1_2010_03_05.html"}, ExportStep::DayPage},
        {"AD1.xls", {"AD1.xls", "AD 2.xls"}, ExportStep::Workbook},
        {"Report.html", {"Report.html"}, ExportStep::Summary},
    };
    fs::create_directories(m_Root / "all");
    // The reference export, with no store and no images, against which each partial export is
    // compared.
    ASSERT_TRUE(ExportStatistics((m_Root / "all").string(), SampleTallies(), SamplePeriod(),
                                 Options(ReportView::ByFile, nullptr))
                    .Ok());
    std::map<std::string, std::string> all = Documents(m_Root / "all");

    for (const Case& c : cases) {
        fs::remove_all(Out());
        fs::create_directories(Out());
        FailingStore store;
        // Matching on the file name alone makes the same rule work in the fresh output folder.
        store.refuse = [&](const std::string& path) { return fs::path(path).filename() == c.refused; };
        ExportOutcome outcome = ExportStatistics(Out().string(), SampleTallies(), SamplePeriod(),
                                                 Options(ReportView::ByFile, nullptr, &store));
        ASSERT_EQ(outcome.failures.size(), 1u) << c.refused;
        EXPECT_EQ(outcome.failures[0].step, c.step) << c.refused;
        EXPECT_EQ(outcome.failures[0].result.status, ReportStatus::OpenFailed);
        EXPECT_EQ(fs::path(outcome.failures[0].result.path).filename(), c.refused);
        // Everything else is written as in a whole export (the next day page holds only its own plays).
        std::map<std::string, std::string> expected = all;
        for (const std::string& file : c.missing)
            expected.erase(file);
        EXPECT_TRUE(Documents(Out()) == expected) << c.refused;
    }
}

TEST_F(ExportStatisticsTest, FullDiskOrReadOnlyFolderKeepsThePreviousSet) {
    RecordingImages images(".bmp");
    ASSERT_TRUE(ExportStatistics(Out().string(), SampleTallies(), SamplePeriod(),
                                 Options(ReportView::ByFile, &images))
                    .Ok());
    std::map<std::string, std::string> previous = Documents(Out());

    // A later report of other figures: each document is either the new one whole or the previous one.
    std::vector<ContentTally> later = SampleTallies();
    // One more 40-second play, so the count becomes 4 and the duration 32 + 40 = 72.
    later[0].players[0].plays.push_back({Local(2010, 3, 6, 11, 0, 0), 40});
    later[0].playCount = 4;
    later[0].totalDuration = 72;
    fs::create_directories(m_Root / "later");
    ASSERT_TRUE(ExportStatistics((m_Root / "later").string(), later, SamplePeriod(),
                                 Options(ReportView::ByFile, nullptr))
                    .Ok());
    std::map<std::string, std::string> complete = Documents(m_Root / "later");

    FailingStore store;
    // The budget is shared by every file the store opens, so the writes after the point where it
    // runs out all fail.
    store.budget = 3000;  // runs out in the middle of the first workbook
    ExportOutcome outcome =
        ExportStatistics(Out().string(), later, SamplePeriod(), Options(ReportView::ByFile, nullptr, &store));
    ASSERT_FALSE(outcome.Ok());
    std::size_t kept = 0;
    for (const auto& [file, bytes] : Documents(Out())) {
        EXPECT_TRUE(bytes == previous[file] || bytes == complete[file]) << file;
        // Counts documents that kept their earlier bytes, to show the budget did stop the export
        // partway.
        kept += bytes == previous[file] && bytes != complete[file];
    }
    EXPECT_GT(kept, 0u);
    for (const ExportFailure& failure : outcome.failures)
        EXPECT_EQ(failure.result.status, ReportStatus::WriteFailed) << failure.result.path;
    // The two extra files are bar.bmp and pie.bmp from the first export, which Documents skips.
    EXPECT_EQ(FilesBelow(Out()).size(), previous.size() + 2) << "no temporary file is left";

    std::map<std::string, std::string> before = Documents(Out());
    // If either folder cannot be protected, the rest is skipped. TearDown still makes both
    // writable again.
    if (!SetReadOnly(Out() / "Report_files", true) || !SetReadOnly(Out(), true))
        GTEST_SKIP() << "this file system cannot make a folder read-only for root";
    outcome = ExportStatistics(Out().string(), later, SamplePeriod(), Options(ReportView::ByFile, nullptr));
    std::vector<ExportStep> steps;
    for (const ExportFailure& failure : outcome.failures) {
        EXPECT_EQ(failure.result.status, ReportStatus::OpenFailed) << failure.result.path;
        steps.push_back(failure.step);
    }
    // With both folders protected, the expected failures are one content page, one workbook and
    // the summary, all OpenFailed, and no document changes.
    EXPECT_EQ(steps,
              (std::vector<ExportStep>{ExportStep::ContentPage, ExportStep::Workbook, ExportStep::Summary}));
    EXPECT_TRUE(Documents(Out()) == before);
}

// Day pages and worksheets go by calendar day: over both daylight-saving changes each date has exactly
// one page and one worksheet, and each play is on the page of its own date.
TEST_F(ExportStatisticsTest, DaysFollowTheCalendarOverDaylightSavingChanges) {
    // Restores the previous TZ when the test ends.
    ScopedTimeZone zone(kCentralEurope);
    for (int month : {3, 10}) {  // 28 March and 31 October 2010 are the change days
        int change = month == 3 ? 28 : 31;
        ContentTally tally = SampleTallies()[0];
        // Plays at 23:30 the day before, at 00:30 and 23:30 on the change day, and at 00:30 the
        // day after. So the change day's page must hold two plays and the other days' pages one
        // each.
        tally.players = {{"P1",
                          {{Local(2010, month, change - 1, 23, 30), 1},
                           {Local(2010, month, change, 0, 30), 2},
                           {Local(2010, month, change, 23, 30), 3},
                           {Local(2010, month, change + 1, 0, 30), 4}}}};
        // The period covers the three calendar dates, from midnight of the day before to the last
        // second of the day after.
        ReportPeriod period{Local(2010, month, change - 1), Local(2010, month, change + 1, 23, 59, 59)};
        fs::remove_all(Out());
        fs::create_directories(Out());
        ASSERT_TRUE(
            ExportStatistics(Out().string(), {tally}, period, Options(ReportView::ByFile, nullptr)).Ok());

        std::string links = Utf16ToUtf8(test_support::ReadFileBytes(Out() / "Report_files/AD1.html"));
        std::string book = Utf16ToUtf8(test_support::ReadFileBytes(Out() / "AD1.xls"));
        // Three tabs, matching the three dates linked from the content page.
        EXPECT_EQ(std::count(links.begin(), links.end(), '\t'), 3) << links;
        for (int day = change - 1; day <= change + 1; ++day) {
            // Noon keeps the formatted date clear of the hour that is skipped or repeated near
            // midnight.
            std::int64_t noon = Local(2010, month, day, 12);
            std::string stamp = platform::FormatLocalTime("%Y_%m_%d", noon);
            EXPECT_NE(links.find(std::string("AD1_") + stamp + ".html"), std::string::npos) << links;
            std::string page = Utf16ToUtf8(test_support::ReadFileBytes(
                Out() / "Report_files" / (std::string("AD1_") + stamp + ".html")));
            int expected = day == change ? 2 : 1;  // plays on the page: two on the change day
            EXPECT_NE(page.find("<td>" + std::to_string(expected) + "</td>\n\t\t\t<td></td>\n\t\t\t<td>"),
                      std::string::npos)
                << stamp << page;
            std::string sheet = platform::FormatLocalTime("%Y.%m.%d", noon);
            EXPECT_NE(book.find("ss:Name=\"" + sheet + "\""), std::string::npos) << sheet;
        }
        // Report.html, AD1.html, three day pages and AD1.xls make six files.
        EXPECT_EQ(FilesBelow(Out()).size(), 6u);
    }
}

}  // namespace
