/*
 * Tests ExportStatusText. It writes the summary lines under "Connection Summary:", two blank
 * lines, then a table with two tabs between columns. Every column but the last is padded with
 * spaces to its widest cell, measured in UTF-16 units. The tests also check that failing to write
 * leaves the previous file and no stray file.
 */
#include "report/StatusText.h"

#include <gtest/gtest.h>

#include "tests/report/DocumentTestSupport.h"

namespace {

using namespace report_test;

class StatusTextTest : public ::testing::Test {
  protected:
    void SetUp() override { m_Folder = test_support::FreshTestFolder("statustext"); }
    void TearDown() override { fs::remove_all(m_Folder); }
    std::string Path() const { return (m_Folder / "status.txt").string(); }
    fs::path m_Folder;
};

TEST_F(StatusTextTest, ColumnsPadToTheWidestCell) {
    std::vector<std::string> summary = {"Number of Players : 2", "Number of disconnected players : 1",
                                        "Disconnected player 1 : PLAYER2    "};
    // "Hostname" sets the first column to 8, so "P1" and "PLAYER2" are padded to 8. The " " time
    // cell pads to the width of "14:05:33". Empty titles and cells still get their tabs.
    std::vector<StatusTextRow> rows = {{"P1", "14:05:33", "", "", ""}, {"PLAYER2", " ", "", "", ""}};
    ASSERT_TRUE(ExportStatusText(Path(), summary, rows, ProfileSummary{}).Ok());
    EXPECT_EQ(test_support::ReadFileBytes(Path()),
              "Connection Summary:\r\n"
              "Number of Players : 2\r\n"
              "Number of disconnected players : 1\r\n"
              "Disconnected player 1 : PLAYER2    \r\n"
              "\r\n\r\n"
              "Hostname\t\tLog Time\t\t\t\t\t\t\r\n"
              "P1      \t\t14:05:33\t\t\t\t\t\t\r\n"
              "PLAYER2 \t\t        \t\t\t\t\t\t\r\n");
}

TEST_F(StatusTextTest, WidthsCountUtf16UnitsAndLongTextsStayWhole) {
    ProfileSummary titles;
    titles.description1 = "Ort";
    titles.description3 = "Notes";
    // The 1023-character note sits in the last column, which is never padded, so it neither widens
    // the others nor gets cut.
    std::string longText(1023, 'd');
    std::vector<StatusTextRow> rows = {{"Caf\xC3\xA9", "1:2", "\xF0\x9F\x8E\xAC", "x", longText},
                                       {"ab", "10:00:00", "Hall", "", "n"}};
    // The third column is 4 wide ("Ort " matches "Hall"). The fourth, untitled, takes width 1 from
    // "x", so its title and the empty cell become " ".
    ASSERT_TRUE(ExportStatusText(Path(), {}, rows, titles).Ok());
    // "Café" is 4 units in 5 bytes; U+1F3AC is 2 units in 4 bytes.
    EXPECT_EQ(test_support::ReadFileBytes(Path()),
              "Connection Summary:\r\n\r\n\r\n"
              "Hostname\t\tLog Time\t\tOrt \t\t \t\tNotes\r\n"
              "Caf\xC3\xA9    \t\t1:2     \t\t\xF0\x9F\x8E\xAC  \t\tx\t\t" +
                  longText + "\r\n" + "ab      \t\t10:00:00\t\tHall\t\t \t\tn\r\n");
}

// Running out of space (WriteFailed) and being refused at open (OpenFailed) must both leave
// "previous" untouched.
TEST_F(StatusTextTest, UnwritableTargetKeepsThePreviousFile) {
    std::ofstream(Path()) << "previous";
    FailingStore full;
    full.budget = 10;
    EXPECT_EQ(ExportStatusText(Path(), {"line"}, {}, ProfileSummary{}, full).status,
              ReportStatus::WriteFailed);
    FailingStore refusing;
    refusing.refuse = [](const std::string&) { return true; };
    EXPECT_EQ(ExportStatusText(Path(), {"line"}, {}, ProfileSummary{}, refusing).status,
              ReportStatus::OpenFailed);
    EXPECT_EQ(test_support::ReadFileBytes(Path()), "previous");
    EXPECT_EQ(FilesBelow(m_Folder), std::vector<std::string>{"status.txt"});
}

}  // namespace
