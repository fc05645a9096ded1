/*
 * Checks WriteStatisticsCsv: a header with one column per player, CRLF line ends, and quoting only
 * for fields holding a comma, quote or line break, with inner quotes doubled. A failed write
 * leaves the earlier file in place.
 */
#include "report/StatisticsCsv.h"

#include <gtest/gtest.h>

#include "tests/report/DocumentTestSupport.h"

namespace {

using namespace report_test;

TEST(StatisticsCsv, FieldsAreQuotedOnlyWhenTheyNeedIt) {
    fs::path folder = test_support::FreshTestFolder("csv");
    std::vector<ContentTally> tallies = SampleTallies();
    tallies[1].contentId = "AD,2";
    tallies[1].fileName = "say \"hi\"\r\n.mpg";
    tallies[1].players[0].hostName = "P1";
    std::string path = (folder / "figures.csv").string();
    ASSERT_TRUE(WriteStatisticsCsv(path, tallies).Ok());
    EXPECT_EQ(test_support::ReadFileBytes(path),
              "Content ID,Filename,Plays,Seconds,P1,P2\r\n"
              "AD1,spot.mpg,3,32,2,1\r\n"
              "\"AD,2\",\"say \"\"hi\"\"\r\n.mpg\",0,0,0,0\r\n");

    // A 20-byte budget runs out mid-write, yet the file from the first write still starts with its
    // header.
    FailingStore full;
    full.budget = 20;
    EXPECT_EQ(WriteStatisticsCsv(path, {}, full).status, ReportStatus::WriteFailed);
    EXPECT_EQ(test_support::ReadFileBytes(path).substr(0, 10), "Content ID");
    fs::remove_all(folder);
}

}  // namespace
