/*
 * Checks the status report: how a logged clock time plus a period decides whether a player still
 * counts as connected, how a query finds the day's last-visit file whatever its spelling on disk,
 * and how a run over a player list splits players into connected and disconnected, with summary
 * lines. It also checks how a period text is parsed. Each CStatusReport is given a lambda for its
 * clock, so "now" is fixed per case. File-based tests write into a fresh folder that TearDown
 * removes.
 */
#include "report/CStatusReport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/report/BillingTree.h"

namespace {

using report_test::DayFolder;
using report_test::Local;
using report_test::PutFile;

// The folder is never created. The connection cases vary only the day and the period of the query.
StatusQuery QueryFor(std::int64_t day, int period) {
    StatusQuery query = MakeStatusQuery("P1", "/nowhere", day, period);
    return query;
}

// Worked example: with 10:50:00 logged and a period of 20, 11:10:59 still counts but 11:11:00 does
// not. The period-0 pair shows the same minute-sized step: 09:15:30 counts until 09:15:59. For a
// log from an earlier day, the test expects the player connected only when the log time plus the
// period reaches midnight: 23:30 plus 30 does, 23:29:59 plus 30 does not. A log on a later day
// never counts.
TEST(IsStillConnected, TodayAndOtherDays) {
    struct Case {
        const char* name;
        std::int64_t now;
        std::int64_t day;
        const char* logTime;
        int period;
        bool connected;
    };
    // Midnight of 5 March. Each case's "now" is taken relative to this day.
    const std::int64_t today = Local(2010, 3, 5);
    const Case cases[] = {
        {"within the period", Local(2010, 3, 5, 11, 10, 59), today, "10:50:00", 20, true},
        {"one minute past", Local(2010, 3, 5, 11, 11), today, "10:50:00", 20, false},
        {"long past", Local(2010, 3, 5, 13, 5), today, "10:50:59", 20, false},
        {"late visit", Local(2010, 3, 5, 23, 59, 59), today, "23:50:00", 20, true},
        {"period 0, same minute", Local(2010, 3, 5, 9, 15, 59), today, "09:15:30", 0, true},
        {"period 0, next minute", Local(2010, 3, 5, 9, 16), today, "09:15:30", 0, false},
        {"earlier day reaching midnight", Local(2010, 3, 6, 9), today, "23:30:00", 30, true},
        {"earlier day short of midnight", Local(2010, 3, 6, 9), today, "23:29:59", 30, false},
        {"earlier day, a week's period", Local(2010, 3, 9), today, "00:00:00", 10080, true},
        {"later day", Local(2010, 3, 4, 9), today, "10:00:00", 20, false},
        {"no colon reads as 00:00", Local(2010, 3, 5, 0, 10), today, "garbage", 15, true},
    };
    for (const Case& c : cases) {
        // The lambda holds `c` by reference, which is valid because the report lives only for this
        // iteration.
        CStatusReport report([&c] { return c.now; });
        EXPECT_EQ(report.IsStillConnected(c.logTime, QueryFor(c.day, c.period)), c.connected) << c.name;
    }
}

class StatusTest : public ::testing::Test {
  protected:
    void SetUp() override { m_Root = test_support::FreshTestFolder("status"); }
    void TearDown() override { std::filesystem::remove_all(m_Root); }

    std::filesystem::path m_Root;
};

TEST_F(StatusTest, QueryAndLastVisitLookUp) {
    // The query's year is the two-digit 10, and its day folder follows the "%Y %B %d" form of
    // DayFolder.
    StatusQuery query = MakeStatusQuery("p1", m_Root.string(), Local(2010, 3, 5, 12), 15);
    EXPECT_EQ(query.dayFolder, "2010 March 05");
    EXPECT_EQ(query.lastVisitPath, m_Root.string() + "/log/2010 March 05/LAST_VISIT.TXT");
    EXPECT_EQ(query.year, 10);
    EXPECT_EQ(query.month, 3);
    EXPECT_EQ(query.day, 5);

    CStatusReport report([] { return Local(2010, 3, 5, 12); });
    PlayerStatus status;
    // A missing file is still a successful evaluation. The time reads as a single space and the
    // player is not connected.
    EXPECT_TRUE(report.EvaluatePlayer(query, status));  // no file
    EXPECT_EQ(status.logTime, " ");
    EXPECT_FALSE(status.connected);

    // Written by hand under other spellings: the folder, the file and the key are all found.
    PutFile(m_Root, "log/2010 MARCH 05/last_visit.txt",
            "[last_visit]\r\nP1=11:50:00\r\nP2=" + std::string(150, '9') + "\r\n");
    // The query is rebuilt after the file exists, so its path now carries the on-disk spellings of
    // the folder and file rather than the default ones.
    query = MakeStatusQuery("p1", m_Root.string(), Local(2010, 3, 5, 12), 15);
    EXPECT_EQ(query.lastVisitPath, m_Root.string() + "/log/2010 MARCH 05/last_visit.txt");
    EXPECT_TRUE(report.EvaluatePlayer(query, status));
    EXPECT_EQ(status.logTime, "11:50:00");
    EXPECT_TRUE(status.connected);
    query.hostName = "P2";
    // The 150-digit value of P2 comes back cut to 99 characters.
    EXPECT_EQ(report.ReadLastVisit(query), std::string(99, '9'));
    query.hostName = "P3";
    // A key absent from the file reads as "0".
    EXPECT_EQ(report.ReadLastVisit(query), "0");
}

// At 12:00 with a period of 15, P1 (11:50) is connected, P2 has no entry and P3 (08:00) is stale.
// So `failed` holds P2 and P3 in profile order. Each summary field is followed by a space, so P2's
// two empty descriptions still leave their separators.
TEST_F(StatusTest, RunListsDisconnectedPlayersInProfileOrder) {
    PutFile(m_Root, "log/" + DayFolder(2010, 3, 5) + "/LAST_VISIT.TXT",
            "[last_visit]\r\nP1=11:50:00\r\nP3=08:00:00\r\n");
    std::vector<_HCONTENT> players{
        {"P1", "Hall", "", ""}, {"P2", "Lobby", "", ""}, {"P3", "Gate", "West", "2"}};
    CStatusReport report([] { return Local(2010, 3, 5, 12); });

    StatusRun run = RunStatus(report, m_Root.string(), players, Local(2010, 3, 5), 15);
    EXPECT_TRUE(run.lastVisitExists);
    ASSERT_EQ(run.statuses.size(), 3u);
    EXPECT_TRUE(run.statuses[0].connected);
    EXPECT_EQ(run.statuses[1].logTime, " ");
    EXPECT_EQ(run.statuses[2].logTime, "08:00:00");
    EXPECT_FALSE(run.statuses[2].connected);
    ASSERT_EQ(run.failed.size(), 2u);
    EXPECT_EQ(run.failed[1].logTime, "08:00:00");
    EXPECT_EQ(run.failed[1].description2, "West");
    EXPECT_EQ(run.summary,
              (std::vector<std::string>{"Number of Players : 3", "Number of disconnected players : 2",
                                        "Disconnected player 1 : P2 Lobby   ",
                                        "Disconnected player 2 : P3 Gate West 2 "}));

    // A refused period and a day without a file both list every player as disconnected, without times.
    for (StatusRun other : {RunStatus(report, m_Root.string(), players, Local(2010, 3, 5), std::nullopt),
                            RunStatus(report, m_Root.string(), players, Local(2010, 3, 4), 15)}) {
        EXPECT_FALSE(other.lastVisitExists);
        EXPECT_EQ(other.failed.size(), 3u);
        EXPECT_EQ(other.failed[0].logTime, " ");
        EXPECT_EQ(other.summary[1], "Number of disconnected players : 3");
    }
}

// Only plain digits from 0 to 10080 are accepted, and leading zeros are allowed. An empty text
// gets its own result. A sign, a space, a letter or a digit string too long for an int is refused
// rather than wrapped.
TEST(ParseStatusPeriod, OnlyDigitsUpToAWeek) {
    struct Case {
        const char* text;
        StatusPeriodCheck check;
        int period;
    };
    const Case cases[] = {
        {"15", StatusPeriodCheck::Ok, 15},       {"0", StatusPeriodCheck::Ok, 0},
        {"10080", StatusPeriodCheck::Ok, 10080}, {"010080", StatusPeriodCheck::Ok, 10080},
        {"", StatusPeriodCheck::Empty, -1},      {"10081", StatusPeriodCheck::Refused, -1},
        {"-5", StatusPeriodCheck::Refused, -1},  {"12a", StatusPeriodCheck::Refused, -1},
        {" 15", StatusPeriodCheck::Refused, -1}, {"99999999999999999999", StatusPeriodCheck::Refused, -1},
    };
    for (const Case& c : cases) {
        // Preset to -1 so each non-Ok case also shows that the output is left untouched.
        int period = -1;
        EXPECT_EQ(ParseStatusPeriod(c.text, period), c.check) << c.text;
        EXPECT_EQ(period, c.period) << c.text;
    }
    EXPECT_STREQ(StatusPeriodMessage(), "The maximum number of status period is 10080.");
}

}  // namespace
