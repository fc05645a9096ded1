/*
 * Tests StatisticsReportRun on one project's billing logs. Plays inside the period are counted
 * into C1's workbook in output/report.zip. A content id containing "../" is reported and sets the
 * outcome to ReportFailure, and an unknown project ends the run before any archive is made.
 */
#include "mailer/StatisticsReportRun.h"

#include <gtest/gtest.h>

#include "platform/LocalTime.h"
#include "tests/mailer/MailerFixture.h"
#include "tests/support/CommandOutput.h"

using namespace mailer_test;

namespace {

constexpr std::int64_t kSunday1020 = 1796552430;  // Sun 06 Dec 2026 10:20:30 UTC (tests run with TZ=UTC)

// The clock is fixed at kSunday1020, with counts measured and durations not.
class StatisticsReportRunTest : public MailerFixture {
  protected:
    StatisticsReportRunTest() {
        m_context.now = kSunday1020;
        m_options.project = "Mall";
        m_options.statisticsReport = true;
        m_options.measureDurations = false;
    }

    /// Names in the archive, and the Total rows of C1's workbook as "count/duration" per day.
    std::string ArchiveSummary(const fs::path& archive) {
        return test_support::RunCommand(
                   "/usr/bin/python3 -c 'import re, sys, zipfile\n"
                   "z = zipfile.ZipFile(sys.argv[1])\n"
                   "print(\" \".join(n for n in z.namelist() if not n.endswith(\".html\")))\n"
                   "book = z.read(\"C1.xls\").decode(\"utf-16\")\n"
                   "print(re.findall(r\"Total</Data></Cell>\\s*<Cell[^>]*><Data[^>]*>(\\d+)</Data></Cell>\\s*"
                   "<Cell[^>]*><Data[^>]*>(\\d+)<\", book))' " +
                   test_support::ShellQuote(archive))
            .text;
    }

    MailerOptions m_options;
};

// With "-d 1", the period runs from 00:00 on Dec 5 to 10:20:30 on Dec 6. Dec 4 is excluded, giving
// (1, 10) for Dec 5 and 20+30 → (2, 50) for Dec 6. The "/media/" prefix still counts as a.mpg, and
// the 10:20:31 play is after the clock. b.mpg is "../C2", which is reported instead of packed.
TEST_F(StatisticsReportRunTest, PlaysOfThePeriodArePackedAndAnUnsafeContentIdIsReported) {
    WriteMainProfile();
    WriteText(m_folder / "home/project/Mall/client_profile.ini", "[summary]\r\n[P1]\r\n[P2]\r\n");
    WriteText(m_folder / "home/project/Mall/content_profile.ini",
              "[content_summary]\r\ndescription1=Campaign\r\n[C1]\r\nname=a.mpg\r\nduration=0\r\n"
              "[../C2]\r\nname=b.mpg\r\nduration=0\r\n");
    // Two days before today is outside "-d 1"; yesterday and today count.
    WriteText(m_folder / "service/billing/2026 December 04/P1.txt", "09:00:00 1.2.3.4 BILLING: a.mpg;99\r\n");
    WriteText(m_folder / "service/billing/2026 December 05/P1.txt",
              "23:59:59 1.2.3.4 BILLING: a.mpg;10\r\n23:59:59 1.2.3.4 BILLING: b.mpg;10\r\n");
    WriteText(m_folder / "service/billing/2026 December 06/P2.txt",
              "00:00:00 1.2.3.4 BILLING: /media/a.mpg;20\r\n10:20:30 1.2.3.4 BILLING: a.mpg;30\r\n"
              "10:20:31 1.2.3.4 BILLING: a.mpg;1000\r\n");
    fs::create_directories(m_folder / "output");
    // Setting outputFolder sends report.zip there, not to the temp folder.
    m_context.outputFolder = (m_folder / "output").string();

    ASSERT_TRUE(StatisticsReportRun(m_context, m_options, nullptr));
    EXPECT_EQ(ArchiveSummary(m_folder / "output/report.zip"), "C1.xls\n[('1', '10'), ('2', '50')]\n");
    const std::string console = Console();
    EXPECT_EQ(console.rfind("Generating statistics report\n", 0), 0u);
    EXPECT_NE(console.find("of content \"../C2\"."), std::string::npos) << console;
    EXPECT_EQ(m_context.outcome, RunOutcome::ReportFailure);
}

// The profile names only "Other", so "Mall" has no working folder. The run prints "Invalid project
// name" and makes no archive.
TEST_F(StatisticsReportRunTest, ProjectWithoutWorkingFolderEndsTheRun) {
    WriteMainProfile("Other");
    EXPECT_FALSE(StatisticsReportRun(m_context, m_options, nullptr));
    EXPECT_EQ(Console(), "Generating statistics report\nInvalid project name\n");
    EXPECT_FALSE(fs::exists(m_folder / "quilltemp/report.zip"));
}

}  // namespace
