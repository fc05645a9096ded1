/*
 * Tests reading a period of billing logs into per-content tallies. MakeTallies builds one
 * ContentTally per chosen content, each with an empty play list per player. ReadBillingPeriod
 * walks the day folders under "billing/" that the period touches and opens each player's file,
 * matching names without regard to case. It parses lines with the BillingLine functions and passes
 * plays inside the period to TallyPlay, which credits the first content whose file name matches
 * exactly. ReportProgress gets the file count, one Step per player file and KeepGoing calls while
 * reading; a false return cancels. Unreadable files are listed while the rest are still read, and
 * the thread count changes only speed.
 */
#include "report/BillingReader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/report/BillingTree.h"

namespace {

using report_test::DayFolder;
using report_test::Line;
using report_test::Local;
using report_test::PutFile;

// Counts the progress calls and cancels after a given number of them.
class CountingProgress : public ReportProgress {
  public:
    void SetRange(std::int64_t total) override { range = total; }
    bool Step() override { return ++steps != cancelAtStep; }
    bool KeepGoing() override { return ++keepGoing != cancelAtKeepGoing; }

    std::int64_t range = -1;
    int steps = 0;
    int keepGoing = 0;
    // With -1, a counter that starts at 0 and only rises never matches, so no cancel happens.
    int cancelAtStep = -1;
    int cancelAtKeepGoing = -1;
};

// Every content gets the same agent and the description "about <id>", which MakeTallies copies
// into the tally.
_CCONTENT Content(const std::string& id, const std::string& name, int duration = 0) {
    return {id, "agent", name, duration, "about " + id};
}

class BillingReaderTest : public ::testing::Test {
  protected:
    // Each test reads from its own fresh folder, removed again in TearDown.
    void SetUp() override { m_Root = test_support::FreshTestFolder("billing-reader"); }
    void TearDown() override { std::filesystem::remove_all(m_Root); }

    void Put(int year, int month, int day, const std::string& file, const std::string& bytes) {
        PutFile(m_Root, "billing/" + DayFolder(year, month, day) + "/" + file, bytes);
    }

    // A thread count of 0 is passed through unchanged, leaving the choice to ReadBillingPeriod.
    BillingReadResult Read(std::vector<ContentTally>& tallies, const std::vector<std::string>& players,
                           std::int64_t start, std::int64_t end, ReportProgress* progress = nullptr,
                           unsigned threads = 0) {
        return ReadBillingPeriod(tallies, players, {start, end}, m_Root.string(), progress, threads);
    }

    std::filesystem::path m_Root;
};

// Tallies keep the given content order, not an order by id. An empty title becomes
// "Description-1", and each player starts with no plays.
TEST(MakeTallies, ChosenOrderWithTitleAndEmptyPlayers) {
    std::vector<ContentTally> tallies =
        MakeTallies({Content("B", "b.mpg", 20), Content("A", "a.mpg")}, "", {"P1", "P2"});
    ASSERT_EQ(tallies.size(), 2u);
    EXPECT_EQ(tallies[0].contentId, "B");
    EXPECT_EQ(tallies[0].fileName, "b.mpg");
    EXPECT_EQ(tallies[0].profileDuration, 20);
    EXPECT_EQ(tallies[0].description, "about B");
    EXPECT_EQ(tallies[0].descriptionTitle, "Description-1");
    ASSERT_EQ(tallies[1].players.size(), 2u);
    EXPECT_EQ(tallies[1].players[1].hostName, "P2");
    EXPECT_TRUE(tallies[1].players[1].plays.empty());
    EXPECT_EQ(MakeTallies({Content("A", "a.mpg")}, "Spot", {})[0].descriptionTitle, "Spot");
}

// Matching is exact and case-sensitive, and only the first content with a name gets the play, so
// "A2" never counts. An empty name or an out-of-range player index is rejected.
TEST(TallyPlay, FirstExactMatchOnly) {
    std::vector<ContentTally> tallies =
        MakeTallies({Content("A", "spot.mpg"), Content("A2", "spot.mpg"), Content("E", "")}, "", {"P1"});
    EXPECT_TRUE(TallyPlay(tallies, 0, "spot.mpg", 100, 15));
    EXPECT_FALSE(TallyPlay(tallies, 0, "SPOT.MPG", 100, 15));
    EXPECT_FALSE(TallyPlay(tallies, 0, "", 100, 15));          // an empty name matches no content
    EXPECT_FALSE(TallyPlay(tallies, 5, "spot.mpg", 100, 15));  // no such player
    EXPECT_EQ(tallies[0].playCount, 1);
    EXPECT_EQ(tallies[1].playCount, 0);
    EXPECT_EQ(tallies[2].playCount, 0);
}

// Worked totals for spot.mpg in the period from 08:00 to 18:00. P1 adds 15, -4, 6 and 0 from the
// empty duration; the last line has no line end and is not read. P2 stops at the short line,
// giving 10. P3 stops at the first line after the end, giving 10. That makes six plays totalling
// 37. fixed.mpg is credited twice at its profile duration of 20 (40), whatever the log says.
TEST_F(BillingReaderTest, LinesOfAFile) {
    Put(2010, 3, 5, "P1.txt",
        Line("07:59:59", "BILLING: /m/spot.mpg;1") +  // before the start: skipped
            Line("08:15:02", "BILLING: /media/a/b/spot.mpg;15") +
            Line("25:10:00", "BILLING: spot.mpg;99") +   // clock out of range: skipped
            Line("08:20:00", "BILLING: spot.mpg;-4") +   // negative durations keep their sign
            "08:21:00 10.0.0.5 BILLING: spot.mpg;6\n" +  // LF alone
            Line("08:22:00", "BILLING: SPOT.MPG;50") +   // another case: no match
            Line("08:23:00", "BILLING: other.mpg;50") +  // not chosen
            Line("08:24:00", "BILLING: /dir/;50") +      // empty name
            Line("08:25:00", "BILLING: fixed.mpg;3") +   // profile duration counts
            Line("08:26:00", "BILLING: fixed.mpg;99999999999") +
            Line("08:27:00", "BILLING spot.mpg 7") +  // not a record
            Line("08:28:00", "BILLING: spot.mpg;") +
            "08:29:00 10.0.0.5 BILLING: spot.mpg;100");  // no line end yet: a write in progress
    Put(2010, 3, 5, "P2.txt",
        Line("09:00:00", "BILLING: spot.mpg;10") + "1234567\r\n" +  // 7 bytes end the file
            Line("09:01:00", "BILLING: spot.mpg;10"));
    Put(2010, 3, 5, "P3.txt",
        Line("09:00:00", "BILLING: spot.mpg;10") +
            Line("18:00:01", "BILLING: spot.mpg;10") +  // after the end
            Line("10:00:00", "BILLING: spot.mpg;10"));  // out of order after the end: not read

    std::vector<ContentTally> tallies = MakeTallies({Content("S", "spot.mpg"), Content("F", "fixed.mpg", 20),
                                                     Content("S2", "spot.mpg"), Content("E", "")},
                                                    "", {"P1", "P2", "P3"});
    BillingReadResult result = Read(tallies, {"P1", "P2", "P3"}, Local(2010, 3, 5, 8), Local(2010, 3, 5, 18));
    EXPECT_TRUE(result.Ok());

    const ContentTally& spot = tallies[0];
    EXPECT_EQ(spot.playCount, 6);
    EXPECT_EQ(spot.totalDuration, 15 - 4 + 6 + 0 + 10 + 10);
    ASSERT_EQ(spot.players[0].plays.size(), 4u);
    EXPECT_EQ(spot.players[0].plays[0].time, Local(2010, 3, 5, 8, 15, 2));
    EXPECT_EQ(spot.players[0].plays[0].duration, 15);
    EXPECT_EQ(spot.players[0].plays[1].duration, -4);
    EXPECT_EQ(spot.players[0].plays[3].time, Local(2010, 3, 5, 8, 28));
    EXPECT_EQ(spot.players[1].plays.size(), 1u);
    EXPECT_EQ(spot.players[2].plays.size(), 1u);
    EXPECT_EQ(tallies[1].playCount, 2);
    EXPECT_EQ(tallies[1].totalDuration, 40);
    EXPECT_EQ(tallies[1].players[0].plays[1].duration, 20);
    EXPECT_EQ(tallies[2].playCount, 0);  // chosen twice: the first entry takes every play
    EXPECT_EQ(tallies[3].playCount, 0);
}

// The period runs from 23:00 on 5 March to 01:00:59 on 6 March, and both ends are inclusive.
// 22:59:59 and 01:01:00 fall outside, and the 7 March folder is never opened, so two files are
// counted and stepped.
TEST_F(BillingReaderTest, PeriodAcrossMidnightReadsBothDates) {
    Put(2010, 3, 5, "P1.txt", Line("22:59:59", "BILLING: a.mpg;1") + Line("23:30:00", "BILLING: a.mpg;2"));
    Put(2010, 3, 6, "P1.txt",
        Line("00:30:00", "BILLING: a.mpg;3") + Line("01:00:59", "BILLING: a.mpg;4") +
            Line("01:01:00", "BILLING: a.mpg;5"));
    Put(2010, 3, 7, "P1.txt", Line("00:30:00", "BILLING: a.mpg;6"));
    std::vector<ContentTally> tallies = MakeTallies({Content("A", "a.mpg")}, "", {"P1"});
    CountingProgress progress;
    EXPECT_TRUE(Read(tallies, {"P1"}, Local(2010, 3, 5, 23), Local(2010, 3, 6, 1, 0, 59), &progress).Ok());
    EXPECT_EQ(tallies[0].totalDuration, 2 + 3 + 4);
    EXPECT_EQ(progress.range, 2);
    EXPECT_EQ(progress.steps, 2);
}

// "P1" finds p1.TXT first, and "p1" resolves to the same file and gets nothing. "dup" and "Dup"
// each take their exact file. "DUP" could match either, but both are already read. That gives 1 +
// 10 + 100 = 111.
TEST_F(BillingReaderTest, NamesFoundWithoutRegardToCaseAndReadOnce) {
    PutFile(m_Root, "billing/2010 MARCH 05/p1.TXT", Line("08:00:00", "BILLING: a.mpg;1"));
    PutFile(m_Root, "billing/2010 MARCH 05/Dup.txt", Line("08:00:00", "BILLING: a.mpg;10"));
    PutFile(m_Root, "billing/2010 MARCH 05/dup.txt", Line("08:00:00", "BILLING: a.mpg;100"));
    std::vector<std::string> players{"P1", "p1", "dup", "Dup", "DUP"};
    std::vector<ContentTally> tallies = MakeTallies({Content("A", "a.mpg")}, "", players);
    EXPECT_TRUE(Read(tallies, players, Local(2010, 3, 5), Local(2010, 3, 5, 23, 59, 59)).Ok());
    EXPECT_EQ(tallies[0].players[0].plays.size(), 1u);  // p1.TXT, for the first player resolving to it
    EXPECT_EQ(tallies[0].players[1].plays.size(), 0u);  // the same file again: not read twice
    ASSERT_EQ(tallies[0].players[2].plays.size(), 1u);  // each exact spelling its own file
    EXPECT_EQ(tallies[0].players[2].plays[0].duration, 100);
    ASSERT_EQ(tallies[0].players[3].plays.size(), 1u);
    EXPECT_EQ(tallies[0].players[3].plays[0].duration, 10);
    EXPECT_EQ(tallies[0].players[4].plays.size(), 0u);
    EXPECT_EQ(tallies[0].totalDuration, 111);
}

// Refused names cover reserved file names in any case, path separators of either kind, parent and
// current folder names, the empty name and control characters. The read still succeeds, just with
// no plays.
TEST_F(BillingReaderTest, UnsafeHostNamesReadNothing) {
    const std::string line = Line("08:00:00", "BILLING: a.mpg;1");
    Put(2010, 3, 5, "SUMMARY.TXT", line);
    Put(2010, 3, 5, "Last_Visit.txt", line);
    PutFile(m_Root, "billing/x.txt", line);  // one folder up
    PutFile(m_Root, "billing/2010 March 05/sub/y.txt", line);
    PutFile(m_Root, "billing/2010 March 05/.txt", line);
    std::vector<std::string> players{"SUMMARY", "last_visit", "../x", "sub/y", "",
                                     ".",       "..",         "a\\b", "t\tab"};
    for (const std::string& player : players)
        EXPECT_FALSE(IsSafeHostName(player)) << player;
    EXPECT_TRUE(IsSafeHostName("P1.lobby"));
    std::vector<ContentTally> tallies = MakeTallies({Content("A", "a.mpg")}, "", players);
    EXPECT_TRUE(Read(tallies, players, Local(2010, 3, 5), Local(2010, 3, 5, 23)).Ok());
    EXPECT_EQ(tallies[0].playCount, 0);
}

// The twin differs only at byte 600 of a name longer than one read, so only the first and third
// lines match: 2 plays, totalling 5.
TEST_F(BillingReaderTest, LongNamesComparedInFull) {
    std::string name(300 * 1024, 'n');  // longer than one read of the file
    std::string twin = name.substr(0, 600) + "x" + name.substr(601);
    Put(2010, 3, 5, "P1.txt",
        Line("08:00:00", "BILLING: " + name + ";1") + Line("08:01:00", "BILLING: " + twin + ";2") +
            Line("08:02:00", "BILLING: " + name + ";4"));
    std::vector<ContentTally> tallies = MakeTallies({Content("N", name)}, "", {"P1"});
    EXPECT_TRUE(Read(tallies, {"P1"}, Local(2010, 3, 5), Local(2010, 3, 5, 23)).Ok());
    EXPECT_EQ(tallies[0].playCount, 2);
    EXPECT_EQ(tallies[0].totalDuration, 5);
}

// Across the 23-hour and 25-hour days each date's folder is read exactly once (range 3), and plays
// keep the local clock of their own date.
TEST_F(BillingReaderTest, DaylightSavingChangesReadEachDateOnce) {
    report_test::ScopedTimeZone zone(report_test::kCentralEurope);
    for (int day : {27, 28, 29})
        Put(2010, 3, day, "P1.txt",
            Line("01:30:00", "BILLING: a.mpg;1") + Line("04:00:00", "BILLING: a.mpg;1"));
    for (int day : {30, 31})
        Put(2010, 10, day, "P1.txt",
            Line("01:30:00", "BILLING: a.mpg;1") + Line("23:30:00", "BILLING: a.mpg;1"));
    Put(2010, 11, 1, "P1.txt", Line("01:30:00", "BILLING: a.mpg;1") + Line("23:30:00", "BILLING: a.mpg;1"));

    struct Case {
        std::int64_t start;
        std::int64_t end;
        int folders;
        std::vector<std::int64_t> plays;
    };
    // In the autumn case the 1 November 23:30 line falls after the noon end, leaving four plays.
    const Case cases[] = {
        {Local(2010, 3, 27),
         Local(2010, 3, 29, 23, 59, 59),
         3,
         {Local(2010, 3, 27, 1, 30), Local(2010, 3, 27, 4), Local(2010, 3, 28, 1, 30), Local(2010, 3, 28, 4),
          Local(2010, 3, 29, 1, 30), Local(2010, 3, 29, 4)}},
        {Local(2010, 10, 30, 12),
         Local(2010, 11, 1, 12),
         3,
         {Local(2010, 10, 30, 23, 30), Local(2010, 10, 31, 1, 30), Local(2010, 10, 31, 23, 30),
          Local(2010, 11, 1, 1, 30)}},
    };
    for (const Case& c : cases) {
        std::vector<ContentTally> tallies = MakeTallies({Content("A", "a.mpg")}, "", {"P1"});
        CountingProgress progress;
        EXPECT_TRUE(Read(tallies, {"P1"}, c.start, c.end, &progress).Ok());
        EXPECT_EQ(progress.range, c.folders);
        std::vector<std::int64_t> times;
        for (const PlayRecord& play : tallies[0].players[0].plays)
            times.push_back(play.time);
        EXPECT_EQ(times, c.plays);
    }
    // A time at noon and a midnight map to the midnights of the dates they fall on, one entry per
    // date.
    EXPECT_EQ(FolderDays({Local(2010, 3, 28, 12), Local(2010, 3, 29)}),
              (std::vector<std::int64_t>{Local(2010, 3, 28), Local(2010, 3, 29)}));
}

// Nine players log every 1 + p minutes over three days. The content alternates by (minute + day) %
// 4, so c3.mpg is never chosen, and B has a profile duration of 9. Adding P0 again gives ten
// players; with three folders that makes 30 files for the range and steps.
TEST_F(BillingReaderTest, ThreadsChangeNothingButTheSpeed) {
    std::vector<std::string> players;
    for (int p = 0; p < 9; ++p) {
        char host[8];
        std::snprintf(host, sizeof host, "P%d", p);
        players.push_back(host);
        for (int day = 1; day <= 3; ++day) {
            std::string text;
            for (int minute = 0; minute < 1440; minute += 1 + p) {
                char clock[16];
                char record[48];
                std::snprintf(clock, sizeof clock, "%02d:%02d:00", minute / 60, minute % 60);
                std::snprintf(record, sizeof record, "BILLING: /m/c%d.mpg;%d", (minute + day) % 4, p);
                text += Line(clock, record);
            }
            Put(2010, 3, day, players.back() + ".txt", text);
        }
    }
    players.push_back("P0");  // the same files again: read once, for the first
    std::vector<_CCONTENT> contents{Content("A", "c0.mpg"), Content("B", "c1.mpg", 9),
                                    Content("C", "c2.mpg")};
    // Each run builds fresh tallies, so the serial and parallel results are independent and can be
    // compared play by play, in order.
    auto read = [&](unsigned threads, CountingProgress& progress) {
        std::vector<ContentTally> tallies = MakeTallies(contents, "", players);
        EXPECT_TRUE(
            Read(tallies, players, Local(2010, 3, 1, 6), Local(2010, 3, 3, 18), &progress, threads).Ok());
        return tallies;
    };
    CountingProgress one;
    CountingProgress four;
    std::vector<ContentTally> serial = read(1, one);
    std::vector<ContentTally> parallel = read(4, four);
    EXPECT_GT(serial[0].playCount, 1000);
    EXPECT_EQ(four.steps, 30);
    EXPECT_EQ(four.range, 30);
    for (std::size_t c = 0; c < serial.size(); ++c) {
        EXPECT_EQ(parallel[c].playCount, serial[c].playCount);
        EXPECT_EQ(parallel[c].totalDuration, serial[c].totalDuration);
        for (std::size_t p = 0; p < players.size(); ++p) {
            const auto& a = serial[c].players[p].plays;
            const auto& b = parallel[c].players[p].plays;
            ASSERT_EQ(a.size(), b.size());
            for (std::size_t i = 0; i < a.size(); ++i) {
                EXPECT_EQ(a[i].time, b[i].time);
                EXPECT_EQ(a[i].duration, b[i].duration);
            }
        }
    }
    // Index 9 is the repeated "P0", whose files were already read for index 0.
    EXPECT_TRUE(serial[0].players[9].plays.empty());
}

// Each file has 10000 matching lines, enough that a cancel in the middle of a file leaves the
// count short.
TEST_F(BillingReaderTest, CancelStopsAtOnce) {
    std::string many;
    for (int i = 0; i < 10000; ++i)
        many += Line("08:00:00", "BILLING: a.mpg;1");
    Put(2010, 3, 5, "P1.txt", many);
    Put(2010, 3, 5, "P2.txt", many);
    std::vector<std::string> players{"P1", "P2"};

    std::vector<ContentTally> tallies = MakeTallies({Content("A", "a.mpg")}, "", players);
    CountingProgress byStep;
    byStep.cancelAtStep = 2;
    // The second Step returns false, so P2's file is never read.
    EXPECT_TRUE(Read(tallies, players, Local(2010, 3, 5), Local(2010, 3, 5, 23), &byStep, 1).cancelled);
    EXPECT_EQ(tallies[0].players[1].plays.size(), 0u);

    tallies = MakeTallies({Content("A", "a.mpg")}, "", players);
    CountingProgress inFile;
    inFile.cancelAtKeepGoing = 1;
    // The first KeepGoing call, made inside P1's file, stops the read after only one Step.
    EXPECT_TRUE(Read(tallies, players, Local(2010, 3, 5), Local(2010, 3, 5, 23), &inFile, 1).cancelled);
    EXPECT_LT(tallies[0].playCount, 10000);
    EXPECT_EQ(inFile.steps, 1);
}

TEST_F(BillingReaderTest, ReadErrorNamesTheFile) {
    Put(2010, 3, 5, "P2.txt", Line("08:00:00", "BILLING: a.mpg;1"));
    std::filesystem::path bad = m_Root / "billing" / DayFolder(2010, 3, 5) / "P1.txt";
    // The failing file is named by its full path in unreadFiles, while P2's single play is still
    // counted.
    std::filesystem::create_symlink("/proc/self/mem", bad);  // opens, but reading at 0 fails
    std::vector<ContentTally> tallies = MakeTallies({Content("A", "a.mpg")}, "", {"P1", "P2"});
    BillingReadResult result = Read(tallies, {"P1", "P2"}, Local(2010, 3, 5), Local(2010, 3, 5, 23));
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(result.unreadFiles, std::vector<std::string>{bad.string()});
    EXPECT_EQ(tallies[0].playCount, 1);  // the other files are still read

    // A day folder that cannot be listed (here a link to itself) is named too, not taken as empty.
    std::filesystem::path loop = m_Root / "billing" / DayFolder(2010, 3, 6);
    // A day folder that is a link to itself fails to list and is reported with a trailing "/".
    std::filesystem::create_symlink(loop.filename(), loop);
    result = Read(tallies, {"P1", "P2"}, Local(2010, 3, 6), Local(2010, 3, 6, 23));
    EXPECT_EQ(result.unreadFiles, std::vector<std::string>{loop.string() + "/"});
}

}  // namespace
