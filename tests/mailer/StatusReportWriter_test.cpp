/*
 * Tests the status report writer against files laid out in a fixture folder: a main profile, the
 * project's client profile and a day folder of last-visit times. Each test checks the report bytes
 * written to the temp folder and, when an output folder is set, the copy written there. The
 * fixture fixes the clock, so the day folder lookup and the period check resolve to a known day
 * and minute. A separate table-driven test checks ElapsedSinceLastVisit, whose results match the
 * players the first test sees listed as disconnected.
 */
#include "mailer/StatusReportWriter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/mailer/MailerFixture.h"

using namespace mailer_test;

namespace {

constexpr std::int64_t kSunday1020 = 1796552430;  // Sun 06 Dec 2026 10:20:30 UTC (tests run with TZ=UTC)

// Builds a run of n blanks, so expected rows can state each column's padding as a count.
std::string Spaces(std::size_t n) {
    return std::string(n, ' ');
}

class StatusReportWriterTest : public MailerFixture {
  protected:
    // Every test starts from the same clock, so the writer's day folder lookup and its minute
    // arithmetic against the last visits give fixed answers.
    StatusReportWriterTest() { m_context.now = kSunday1020; }

    // The client profile sits under the project named "Mall", the same name the tests pass to the
    // writer.
    fs::path ClientProfile() const { return m_folder / "home/project/Mall/client_profile.ini"; }
    std::string Report() { return test_support::ReadFileBytes(m_folder / "quilltemp/StatusReport.txt"); }
};

TEST_F(StatusReportWriterTest, SummaryListsAndTableFollowTheLastVisitsOfToday) {
    WriteMainProfile();
    // An 8-bit profile (Windows-1252 "é") is read as it is and left as it is.
    const std::string profile =
        "[summary]\r\ndescription1=Location\r\ndescription2=Owner\r\ndescription3=Note\r\n"
        "[PLAYER-WITH-A-LONG-NAME-01]\r\ndescription1=Caf\xE9 "
        "Z\xFCrich\r\ndescription2=100%\r\ndescription3=x\r\n"
        "[P2]\r\n"
        "[P3]\r\ndescription1=a\r\ndescription2=b\r\ndescription3=c\r\n"
        "[P4]\r\n";
    WriteText(ClientProfile(), profile);
    // Day folder and file found whatever their letter case.
    WriteText(m_folder / "service/log/2026 DECEMBER 06/last_visit.txt",
              "[last_visit]\r\nPLAYER-WITH-A-LONG-NAME-01=10:19:00\r\nP3=10:04:59\r\nP4=10:05:00\r\n");
    // With outputFolder set, the writer also leaves a second copy there, which is checked byte for
    // byte below.
    fs::create_directories(m_folder / "output");
    m_context.outputFolder = (m_folder / "output").string();

    // With a period of 15: P3, last seen at 10:04:59, is 16 whole minutes before 10:20 and counts
    // as disconnected. P4 at 10:05:00 is exactly 15 and does not count. P2 has no visit line and
    // is listed as well.
    ASSERT_TRUE(StatusReportWriter(m_context, "Mall", 15));

    // Widths: 2 x 26 for the names, 2 x 8 for the times, 2 x 11 for "Café Zürich", 2 x 5 for "Owner".
    const std::string expected =
        "Connection summary: \r\n"
        "Number of players: 4\r\n"
        "Number of disconnected players: 2\r\n"
        "Disconnected players 1: P2    \r\n"
        "Disconnected players 2: P3 a b c \r\n"
        "\r\n\r\n"
        "Hostname" +
        Spaces(44) + "\tLog time" + Spaces(8) + "\tLocation" + Spaces(14) + "\tOwner" + Spaces(5) +
        "\tNote\r\n"
        "PLAYER-WITH-A-LONG-NAME-01" +
        Spaces(26) + "\t10:19:00" + Spaces(8) + "\tCaf\xC3\xA9 Z\xC3\xBCrich" + Spaces(11) + "\t100%" +
        Spaces(6) +
        "\tx\r\n"
        "P2" +
        Spaces(50) + "\t" + Spaces(16) + "\t" + Spaces(22) + "\t" + Spaces(10) +
        "\t\r\n"
        "P3" +
        Spaces(50) + "\t10:04:59" + Spaces(8) + "\ta" + Spaces(21) + "\tb" + Spaces(9) +
        "\tc\r\n"
        "P4" +
        Spaces(50) + "\t10:05:00" + Spaces(8) + "\t" + Spaces(22) + "\t" + Spaces(10) + "\t\r\n";
    // Each column is padded to twice its longest entry, measured in characters rather than bytes.
    // The 8-bit description comes out as 13 bytes of UTF-8, yet it gets 11 blanks, since its 11
    // characters then fill a 22-wide column. The last column gets no padding, and each
    // disconnected line puts a blank after every description.
    EXPECT_EQ(Report(), expected);
    EXPECT_EQ(test_support::ReadFileBytes(m_folder / "output/StatusReport.txt"), expected);
    // The writer only reads the profile, so its 8-bit bytes and CRLF endings stay as they were.
    EXPECT_EQ(test_support::ReadFileBytes(ClientProfile()), profile);
    // The console and the run log get the same single progress line.
    EXPECT_EQ(Console(), "Generating player status report\n");
    EXPECT_EQ(RunLogText(), "Generating player status report\n");
}

TEST_F(StatusReportWriterTest, MissingProfileAndDayLeaveEverythingUntouched) {
    WriteMainProfile();
    ASSERT_TRUE(StatusReportWriter(m_context, "Mall", 15));
    // With nothing to read, the writer still succeeds. The counts are zero, the header names get
    // no padding because no column has data, and the three description columns are empty fields.
    EXPECT_EQ(Report(),
              "Connection summary: \r\nNumber of players: 0\r\nNumber of disconnected players: 0\r\n\r\n\r\n"
              "Hostname\tLog time\t\t\t\r\n");
    // Reading created neither the project's profile nor any part of the log tree.
    EXPECT_FALSE(fs::exists(m_folder / "home/project"));
    EXPECT_FALSE(fs::exists(m_folder / "service/log"));
}

TEST_F(StatusReportWriterTest, ProjectWithoutWorkingFolderOrUnwritableReportFails) {
    // The main profile names only the project "Other", so "Mall" is refused before any report is
    // written.
    WriteMainProfile("Other");
    EXPECT_FALSE(StatusReportWriter(m_context, "Mall", 15));
    EXPECT_EQ(Console(), "Generating player status report\nInvalid project name\n");
    EXPECT_EQ(RunLogText(), "Generating player status report\nInvalid project name\n");
    EXPECT_FALSE(fs::exists(m_folder / "quilltemp/StatusReport.txt"));

    WriteMainProfile();
    // A temp folder that does not exist makes the save fail, which is reported through Errors().
    m_context.tempFolder = (m_folder / "no-such-folder").string();
    EXPECT_FALSE(StatusReportWriter(m_context, "Mall", 15));
    EXPECT_EQ(Errors(), "Fail to save the file.\n");
}

// Each row gives the last visit, the period and the current hour and minute. A row counts as
// elapsed only when more than the period has passed. So "9:59:00" at 10:14 (15 minutes) is not
// elapsed, while "7", read as 7:00, is 61 minutes before 8:01 against 60, and "10:5" is 11 minutes
// before 10:16 against 10.
TEST(ElapsedSinceLastVisitTest, MoreThanThePeriodOfTodayHasPassed) {
    struct Case {
        const char* visit;
        int period, hour, minute;
        bool elapsed;
    } cases[] = {
        {"10:05:00", 15, 10, 20, false},  // exactly the period
        {"10:04:59", 15, 10, 20, true},   // seconds are ignored: 16 minutes
        {"9:59:00", 15, 10, 14, false},  {"23:59:59", 0, 23, 59, false},
        {"", 15, 0, 16, true},  // no digits: midnight
        {"7", 60, 8, 1, true},  // no colon: minutes 0
        {"10:5", 10, 10, 16, true},
    };
    // The visit and hour are streamed into the failure message, so a failing row can be told apart
    // from the others.
    for (const Case& c : cases)
        EXPECT_EQ(ElapsedSinceLastVisit(c.visit, c.period, c.hour, c.minute), c.elapsed)
            << c.visit << " " << c.hour;
}

}  // namespace
