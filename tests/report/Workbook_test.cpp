/*
 * Tests WriteWorkbook, which writes one SpreadsheetML file per content, named after its content
 * ID, with one worksheet per day of plays and a Total row. Python's XML parser reads the result,
 * so escaping and well-formedness are checked by an independent reader. IDs that could leave the
 * output folder or form a bad file name are refused before anything is written.
 */
#include "report/Workbook.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/report/DocumentTestSupport.h"
#include "tests/support/CommandOutput.h"

namespace {

using namespace report_test;

// Parses the workbook with Python's XML parser (an independent reader) and lists, per worksheet, its name
// and the text of every cell of every row, cells joined by "|".
std::string ParsedByPython(const std::string& path) {
    std::string command =
        "/usr/bin/python3 -c '"
        "import sys, xml.etree.ElementTree as E\n"
        "ns = \"{urn:schemas-microsoft-com:office:spreadsheet}\"\n"
        "root = E.parse(sys.argv[1]).getroot()\n"
        "for sheet in root.iter(ns + \"Worksheet\"):\n"
        "    print(\"sheet\", sheet.get(ns + \"Name\"))\n"
        "    for row in sheet.iter(ns + \"Row\"):\n"
        "        print(\"|\".join(d.text or \"\" for d in row.iter(ns + \"Data\")))\n"
        "' \"" +
        path + "\"";
    // Each sheet prints as "sheet <name>", then one line per row with its cells joined by "|".
    return test_support::RunCommand(command).text;
}

class WorkbookTest : public ::testing::Test {
  protected:
    void SetUp() override { m_Folder = test_support::FreshTestFolder("workbook"); }
    void TearDown() override { fs::remove_all(m_Folder); }
    fs::path m_Folder;
};

TEST_F(WorkbookTest, OneWorksheetPerDayWithPlaysReadableAsXml) {
    ContentTally tally = SampleTallies()[0];
    tally.fileName = "a&b <\"c\">.mpg";
    tally.description = std::string("lobby\x01 & hall");
    tally.players[1].hostName = "P<2>";
    // The file name, description and host name carry &, <, > and quotes; the \x01 control
    // character becomes U+FFFD.
    ASSERT_TRUE(WriteWorkbook(DiskDocuments(), m_Folder.string(), tally, SamplePeriod()).Ok());
    // Player 1's plays come before player 2's on a day, whatever their times.
    EXPECT_EQ(ParsedByPython((m_Folder / "AD1.xls").string()),
              "sheet 2010.03.05\n"
              "Hostname|Time|Content ID|Filename|Duration|Place\n"
              "P1|09:00:00|AD1|a&b <\"c\">.mpg|15|lobby\xEF\xBF\xBD & hall\n"
              "P<2>|08:45:00|AD1|a&b <\"c\">.mpg|-3|lobby\xEF\xBF\xBD & hall\n"
              "Total|2|12\n"
              "sheet 2010.03.06\n"
              "Hostname|Time|Content ID|Filename|Duration|Place\n"
              "P1|10:00:05|AD1|a&b <\"c\">.mpg|20|lobby\xEF\xBF\xBD & hall\n"
              "Total|1|20\n");
}

TEST_F(WorkbookTest, ContentWithoutPlaysHasTheEmptySheetOnly) {
    ContentTally tally = SampleTallies()[1];
    ASSERT_TRUE(WriteWorkbook(DiskDocuments(), m_Folder.string(), tally, SamplePeriod()).Ok());
    // The workbook is UTF-16, so it is converted before searching for the markup.
    std::string text = Utf16ToUtf8(test_support::ReadFileBytes(m_Folder / "AD 2.xls"));
    // With no plays, a single empty self-closing worksheet named sheet1 keeps the workbook valid.
    EXPECT_NE(text.find("</Style>\n</Styles>\n<Worksheet ss:Name=\"sheet1\"/>\n</Workbook>\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(ParsedByPython((m_Folder / "AD 2.xls").string()), "sheet sheet1\n");
}

TEST_F(WorkbookTest, UnsafeContentIdWritesNothing) {
    fs::create_directories(m_Folder / "out");
    // Parent and current folder names, an empty ID, a slash and a newline are all refused with
    // UnsafeName, and no file is written anywhere below the folder.
    for (const char* id : {"../AD1", "..", ".", "", "sub/AD1", "line\nend"}) {
        ContentTally tally = SampleTallies()[0];
        tally.contentId = id;
        ReportResult result =
            WriteWorkbook(DiskDocuments(), (m_Folder / "out").string(), tally, SamplePeriod());
        EXPECT_EQ(result.status, ReportStatus::UnsafeName) << id;
    }
    EXPECT_TRUE(FilesBelow(m_Folder).empty());
}

}  // namespace
