// The three record writers on a real temporary home folder. Tests run with TZ=UTC.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "service/CBackgroundSaver.h"
#include "service/CBillRBase.h"
#include "service/CContentUpdateSize.h"
#include "service/CRecordBase.h"
#include "tests/support/TestFolder.h"

using namespace VexNamespace;
namespace fs = std::filesystem;

namespace {

// The constants are Unix seconds read as UTC. kJan5Late and kJan6Early lie six seconds apart
// across midnight, so writing one after the other crosses a day boundary.
constexpr std::int64_t kJan5At10 = 1262685600;   // 2010-01-05 10:00:00 UTC
constexpr std::int64_t kJan5Late = 1262735999;   // 2010-01-05 23:59:59 UTC
constexpr std::int64_t kJan6Early = 1262736005;  // 2010-01-06 00:00:05 UTC
// Day folder names as the tests expect the writers to form them: year, English month name and a
// two-digit day, joined by spaces.
const char* const kJan5 = "2010 January 05";
const char* const kJan6 = "2010 January 06";

class RecordWritersTest : public ::testing::Test {
  protected:
    // Each test gets its own fresh folder, and its home subfolder is exported as PEXWELL_HOME. The
    // last argument of setenv replaces any value that is already set.
    void SetUp() override {
        m_Folder = test_support::FreshTestFolder("record-writers");
        fs::create_directories(m_Folder / "home");
        ::setenv("PEXWELL_HOME", (m_Folder / "home").c_str(), 1);
    }
    // The variable is cleared before the folder goes. remove_all also deletes whatever the writers
    // created below it.
    void TearDown() override {
        ::unsetenv("PEXWELL_HOME");
        fs::remove_all(m_Folder);
    }

    fs::path Home() const { return m_Folder / "home"; }
    // Reads the whole file as bytes. A missing file reads as an empty string, so comparing with ""
    // also means the file was never written.
    std::string Read(const fs::path& relative) const {
        std::ifstream in(Home() / relative, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool Exists(const fs::path& relative) const { return fs::exists(Home() / relative); }
    /// The file once it holds `expected` (what the background saver writes within moments), else its
    /// content after five seconds.
    std::string ReadOnceSaved(const fs::path& relative, const std::string& expected) const {
        // Polls at most 500 times, 10 ms apart, which is about five seconds. It stops as soon as
        // the content matches, and otherwise returns the last content so the assertion shows it.
        for (int i = 0; i < 500 && Read(relative) != expected; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return Read(relative);
    }
    /// Every file and folder below the temporary folder (the home included), relative to it.
    std::set<std::string> Tree() const {
        // Walks from m_Folder rather than Home(), so files created beside the home are seen too. A
        // tree holding only "home" means nothing was made inside it.
        std::set<std::string> entries;
        for (const auto& entry : fs::recursive_directory_iterator(m_Folder))
            entries.insert(fs::relative(entry.path(), m_Folder).string());
        return entries;
    }

    fs::path m_Folder;
};

/// The three writers in module order, fed as the intake feeds them.
struct Modules {
    // The order of these members is the order All() hands each message to the writers.
    CRecordBase log;
    CBillRBase billing;
    CContentUpdateSize update;

    // All three writers get the same threshold, so they all reach a write-out on the same message.
    explicit Modules(int messageMax) {
        for (CRecordBase* module : All())
            module->SetMessageMax(messageMax);
    }
    std::array<CRecordBase*, 3> All() { return {&log, &billing, &update}; }
    // Every writer receives every message and picks out what concerns it. As the tests show, the
    // log writer keeps all bodies, billing keeps BILLING bodies and update keeps CONTENT UPDATE
    // SIZE bodies.
    void Write(std::int64_t time, const char* player, const char* body, const char* address = "192.168.0.7") {
        for (CRecordBase* module : All())
            module->Write(time, player, address, body);
    }
    // Flush(true) on each writer forces buffered lines and summaries out before a test reads the
    // files.
    void Flush() {
        for (CRecordBase* module : All())
            module->Flush(true);
    }
};

// These give paths relative to the home, for use with Read and Exists, which prefix Home().
fs::path Log(const char* day, const char* file) {
    return fs::path("log") / day / file;
}
fs::path Billing(const char* day, const char* file) {
    return fs::path("billing") / day / file;
}
fs::path Update(const char* day, const char* file) {
    return fs::path("content_update") / day / file;
}

}  // namespace

// Each writer reports a fixed module name.
TEST_F(RecordWritersTest, ModulesTellTheirNames) {
    Modules modules(1);
    EXPECT_STREQ(modules.log.GetModuleName(), "Log");
    EXPECT_STREQ(modules.billing.GetModuleName(), "Billing");
    EXPECT_STREQ(modules.update.GetModuleName(), "Content Update Size");
}

// With a maximum of one, every message is its own write-out, so the line files can be read at
// once. SUMMARY.TXT comes from the background saver, so it is polled.
TEST_F(RecordWritersTest, MessageMaxOneWritesEveryMessageAtOnceAndSavesTheSummary) {
    Modules modules(1);
    modules.Write(kJan5At10, "P1", "BILLING: a.mpg;30");
    EXPECT_EQ(Read(Log(kJan5, "P1.txt")), "10:00:00 192.168.0.7 BILLING: a.mpg;30\r\n");
    EXPECT_EQ(Read(Billing(kJan5, "P1.txt")), "10:00:00 192.168.0.7 BILLING: a.mpg;30\r\n");
    // COUNT holds the number of messages per name and SUMMARY the summed durations. One section
    // per player follows with that player's sums.
    const std::string summary = "[COUNT]\r\na.mpg=1\r\n[SUMMARY]\r\na.mpg=30\r\n[P1]\r\na.mpg=30\r\n";
    EXPECT_EQ(ReadOnceSaved(Billing(kJan5, "SUMMARY.TXT"), summary), summary);
    // The update writer ignores a billing body, so no file is made for it.
    EXPECT_FALSE(Exists(Update(kJan5, "P1.txt")));

    // Adding 61 seconds gives 10:01:01. A body without a keyword reaches only the log file.
    modules.Write(kJan5At10 + 61, "P1", "STATUS ok");
    EXPECT_EQ(Read(Log(kJan5, "P1.txt")),
              "10:00:00 192.168.0.7 BILLING: a.mpg;30\r\n10:01:01 192.168.0.7 STATUS ok\r\n");
    EXPECT_EQ(Read(Billing(kJan5, "P1.txt")), "10:00:00 192.168.0.7 BILLING: a.mpg;30\r\n");
    // Only the billing writer keeps a SUMMARY.TXT, and only the log writer a LAST_VISIT.TXT.
    EXPECT_FALSE(Exists(fs::path("log") / kJan5 / "SUMMARY.TXT"));
    EXPECT_FALSE(Exists(fs::path("billing") / kJan5 / "LAST_VISIT.TXT"));
}

// The third Write reaches the maximum and writes all buffered lines, grouped per player. The count
// then starts again, so "four" waits as the first message of the next batch.
TEST_F(RecordWritersTest, MessageMaxThreeWaitsForTheThirdMessage) {
    CRecordBase log;
    log.SetMessageMax(3);
    log.Write(kJan5At10, "A", "10.0.0.1", "one");
    log.Write(kJan5At10 + 1, "B", "10.0.0.2", "two");
    EXPECT_FALSE(Exists(Log(kJan5, "A.txt")));
    EXPECT_FALSE(Exists(Log(kJan5, "B.txt")));
    log.Write(kJan5At10 + 2, "A", "10.0.0.1", "three");
    EXPECT_EQ(Read(Log(kJan5, "A.txt")), "10:00:00 10.0.0.1 one\r\n10:00:02 10.0.0.1 three\r\n");
    EXPECT_EQ(Read(Log(kJan5, "B.txt")), "10:00:01 10.0.0.2 two\r\n");
    log.Write(kJan5At10 + 3, "B", "10.0.0.2", "four");
    EXPECT_EQ(Read(Log(kJan5, "B.txt")), "10:00:01 10.0.0.2 two\r\n");
    // Even with false, the buffered line reaches the file.
    log.Flush(false);
    EXPECT_EQ(Read(Log(kJan5, "B.txt")), "10:00:01 10.0.0.2 two\r\n10:00:03 10.0.0.2 four\r\n");
}

// Although the maximum of three is not reached, the first message of a new day writes out the
// previous day: its lines, billing summary and LAST_VISIT. It also creates the new day's folder,
// while the new message stays buffered.
TEST_F(RecordWritersTest, NextDayWritesThePreviousDayFirstAndKeepsTheNewMessage) {
    Modules modules(3);
    modules.Write(kJan5Late, "P1", "BILLING: a.mpg;10");
    modules.Write(kJan6Early, "P1", "BILLING: a.mpg;20");
    EXPECT_EQ(Read(Log(kJan5, "P1.txt")), "23:59:59 192.168.0.7 BILLING: a.mpg;10\r\n");
    EXPECT_EQ(Read(Billing(kJan5, "P1.txt")), "23:59:59 192.168.0.7 BILLING: a.mpg;10\r\n");
    EXPECT_EQ(Read(Billing(kJan5, "SUMMARY.TXT")),
              "[COUNT]\r\na.mpg=1\r\n[SUMMARY]\r\na.mpg=10\r\n[P1]\r\na.mpg=10\r\n");
    EXPECT_EQ(Read(Log(kJan5, "LAST_VISIT.TXT")), "[last_visit]\r\nP1=23:59:59\r\n");
    EXPECT_TRUE(fs::is_directory(Home() / "log" / kJan6));
    EXPECT_FALSE(Exists(Log(kJan6, "P1.txt")));

    modules.Flush();
    EXPECT_EQ(Read(Log(kJan6, "P1.txt")), "00:00:05 192.168.0.7 BILLING: a.mpg;20\r\n");
    EXPECT_EQ(Read(Billing(kJan6, "SUMMARY.TXT")),
              "[COUNT]\r\na.mpg=1\r\n[SUMMARY]\r\na.mpg=20\r\n[P1]\r\na.mpg=20\r\n");
    EXPECT_EQ(Read(Log(kJan6, "LAST_VISIT.TXT")), "[last_visit]\r\nP1=00:00:05\r\n");

    // A third day evicts the first day's caches; an earlier day comes back with its counts.
    modules.Write(kJan6Early + 86400, "P1", "BILLING: a.mpg;1");
    // The day before is written once more after a later day. The Jan 5 summary adds to what its
    // file held: COUNT 1+1=2, SUMMARY 10+5=15, and a new P2 section.
    modules.Write(kJan5Late, "P2", "BILLING: a.mpg;5");
    modules.Flush();
    EXPECT_EQ(Read(Billing(kJan5, "SUMMARY.TXT")),
              "[COUNT]\r\na.mpg=2\r\n[SUMMARY]\r\na.mpg=15\r\n[P1]\r\na.mpg=10\r\n[P2]\r\na.mpg=5\r\n");
    EXPECT_EQ(Read(Log(kJan5, "LAST_VISIT.TXT")), "[last_visit]\r\nP1=23:59:59\r\nP2=23:59:59\r\n");
    // kJan6Early plus 86400 seconds is 00:00:05 on the next day, so these lines land in that day's
    // folder.
    EXPECT_EQ(Read(Billing("2010 January 07", "P1.txt")), "00:00:05 192.168.0.7 BILLING: a.mpg;1\r\n");
}

// Expected sums trace as follows. "spring;sale.mpg" keeps its inner semicolon, so the name runs up
// to the last ";". For a.mpg the values are "forty" as 0, " 12s" as 12, "-2" as -2 and "7" as 7.
// That gives count 4 and sum 17, with P1 = 0+7 and P2 = 12-2.
TEST_F(RecordWritersTest, BillingSummaryNamesDurationsAndPlayers) {
    Modules modules(1000);
    modules.Write(kJan5At10, "P1", "BILLING: spring;sale.mpg;30");
    modules.Write(kJan5At10 + 1, "P1", "BILLING: a.mpg;forty");
    modules.Write(kJan5At10 + 2, "P2", "BILLING: a.mpg; 12s");
    modules.Write(kJan5At10 + 3, "P2", "BILLING: a.mpg;-2");
    modules.Write(kJan5At10 + 4, "P1", "BILLING--a.mpg;7");  // any two characters after the keyword
    modules.Flush();
    EXPECT_EQ(Read(Billing(kJan5, "SUMMARY.TXT")),
              "[COUNT]\r\nspring;sale.mpg=1\r\na.mpg=4\r\n"
              "[SUMMARY]\r\nspring;sale.mpg=30\r\na.mpg=17\r\n"
              "[P1]\r\nspring;sale.mpg=30\r\na.mpg=7\r\n"
              "[P2]\r\na.mpg=10\r\n");
    // The lines are stored verbatim, whatever value was read from them.
    EXPECT_EQ(Read(Billing(kJan5, "P2.txt")),
              "10:00:02 192.168.0.7 BILLING: a.mpg; 12s\r\n10:00:03 192.168.0.7 BILLING: a.mpg;-2\r\n");
}

// 2000000000 twice is 4000000000, which is more than the signed 32-bit maximum of 2147483647. The
// update summary has no COUNT section.
TEST_F(RecordWritersTest, ContentUpdateSizesAreSummedBeyondThirtyTwoBits) {
    Modules modules(1000);
    modules.Write(kJan5At10, "P1", "CONTENT UPDATE SIZE: pack.zip;2000000000");
    modules.Write(kJan5At10 + 1, "P2", "CONTENT UPDATE SIZE: pack.zip;2000000000");
    modules.Write(kJan5At10 + 2, "P2", "CONTENT UPDATE SIZE: other;x;5");
    modules.Flush();
    EXPECT_EQ(Read(Update(kJan5, "SUMMARY.TXT")),
              "[SUMMARY]\r\npack.zip=4000000000\r\nother;x=5\r\n"
              "[P1]\r\npack.zip=2000000000\r\n"
              "[P2]\r\npack.zip=2000000000\r\nother;x=5\r\n");
    EXPECT_EQ(Read(Update(kJan5, "P1.txt")),
              "10:00:00 192.168.0.7 CONTENT UPDATE SIZE: pack.zip;2000000000\r\n");
    EXPECT_EQ(Read(Log(kJan5, "P2.txt")),
              "10:00:01 192.168.0.7 CONTENT UPDATE SIZE: pack.zip;2000000000\r\n"
              "10:00:02 192.168.0.7 CONTENT UPDATE SIZE: other;x;5\r\n");
    // The billing writer ignores update bodies.
    EXPECT_FALSE(Exists(Billing(kJan5, "P1.txt")));
}

// The second set of writers starts with nothing in memory. The totals 30+15=45 and 100+50=150
// therefore show that the summaries are read back from the day's files. P1's visit is 10:00:01,
// the time of its update message.
TEST_F(RecordWritersTest, RestartOnTheSameDayContinuesTheSummaries) {
    {
        Modules modules(1000);
        modules.Write(kJan5At10, "P1", "BILLING: a.mpg;30");
        modules.Write(kJan5At10 + 1, "P1", "CONTENT UPDATE SIZE: p.zip;100");
        modules.Flush();
    }
    {
        Modules modules(1000);
        modules.Write(kJan5At10 + 60, "P2", "BILLING: a.mpg;15");
        modules.Write(kJan5At10 + 61, "P2", "CONTENT UPDATE SIZE: p.zip;50");
        modules.Flush();
    }
    EXPECT_EQ(Read(Billing(kJan5, "SUMMARY.TXT")),
              "[COUNT]\r\na.mpg=2\r\n[SUMMARY]\r\na.mpg=45\r\n[P1]\r\na.mpg=30\r\n[P2]\r\na.mpg=15\r\n");
    EXPECT_EQ(Read(Update(kJan5, "SUMMARY.TXT")),
              "[SUMMARY]\r\np.zip=150\r\n[P1]\r\np.zip=100\r\n[P2]\r\np.zip=50\r\n");
    EXPECT_EQ(Read(Log(kJan5, "LAST_VISIT.TXT")), "[last_visit]\r\nP1=10:00:01\r\nP2=10:01:01\r\n");
}

// Expected values: 9223372036854775800+100 stops at the int64 maximum and -9223372036854775800-100
// at the int64 minimum. " 12abc" reads as 12, and 12-20 gives -8. Adding 0 leaves same at 7. The
// player sections hold only this run's values.
TEST_F(RecordWritersTest, StoredSummaryValuesAreSummedAsDecimalsAndSaturate) {
    fs::create_directories(Home() / "content_update" / kJan5);
    {
        std::ofstream out(Home() / Update(kJan5, "SUMMARY.TXT"), std::ios::binary);
        out << "[SUMMARY]\r\nnear=9223372036854775800\r\nlow=-9223372036854775800\r\n"
               "odd= 12abc\r\nsame=7\r\n";
    }
    Modules modules(1000);
    modules.Write(kJan5At10, "P1", "CONTENT UPDATE SIZE: near;100");
    modules.Write(kJan5At10, "P1", "CONTENT UPDATE SIZE: low;-100");
    modules.Write(kJan5At10, "P1", "CONTENT UPDATE SIZE: odd;-20");
    modules.Write(kJan5At10, "P1", "CONTENT UPDATE SIZE: same;0");
    modules.Flush();
    EXPECT_EQ(Read(Update(kJan5, "SUMMARY.TXT")),
              "[SUMMARY]\r\nnear=9223372036854775807\r\nlow=-9223372036854775808\r\nodd=-8\r\nsame=7\r\n"
              "[P1]\r\nnear=100\r\nlow=-100\r\nodd=-20\r\nsame=0\r\n");
}

// The summary saved for a write-out is the one that matches the lines written: messages still buffered
// behind it are not counted in the file until their own write-out (a crash then loses both alike).
TEST_F(RecordWritersTest, SummarySavedAtAWriteOutMatchesTheLinesWritten) {
    // With a maximum of two, the second message triggers the write-out and the third (P1 40) stays
    // buffered. The saved summary must cover just the first two: count 2, sum 10+20=30.
    Modules modules(2);
    modules.Write(kJan5At10, "P1", "BILLING: a.mpg;10");
    modules.Write(kJan5At10, "P2", "BILLING: a.mpg;20");
    modules.Write(kJan5At10, "P1", "BILLING: a.mpg;40");
    const std::string written =
        "[COUNT]\r\na.mpg=2\r\n[SUMMARY]\r\na.mpg=30\r\n[P1]\r\na.mpg=10\r\n[P2]\r\na.mpg=20\r\n";
    EXPECT_EQ(ReadOnceSaved(Billing(kJan5, "SUMMARY.TXT"), written), written);
    // Waiting several coalescing periods gives the saver time to save anything more. The file must
    // still leave out the 40.
    std::this_thread::sleep_for(5 * CBackgroundSaver::kCoalesce);
    EXPECT_EQ(Read(Billing(kJan5, "SUMMARY.TXT")), written);
    EXPECT_EQ(Read(Billing(kJan5, "P1.txt")), "10:00:00 192.168.0.7 BILLING: a.mpg;10\r\n");

    // After the flush: 10+20+40=70 in all, P1 10+40=50, count 3.
    modules.Flush();
    EXPECT_EQ(Read(Billing(kJan5, "SUMMARY.TXT")),
              "[COUNT]\r\na.mpg=3\r\n[SUMMARY]\r\na.mpg=70\r\n[P1]\r\na.mpg=50\r\n[P2]\r\na.mpg=20\r\n");
}

// LAST_VISIT follows the order in which messages arrive, not their times. P1 ends at 10:00:00
// although 10:00:30 came first.
TEST_F(RecordWritersTest, LastVisitFollowsEveryMessageWithoutFlush) {
    CRecordBase log;
    log.SetMessageMax(1000);
    log.Write(kJan5At10 + 30, "P1", "10.0.0.1", "late");
    log.Write(kJan5At10, "P1", "10.0.0.1", "earlier time, later message");
    log.Write(kJan5At10 + 5, "P2", "10.0.0.2", "hello");
    const std::string expected = "[last_visit]\r\nP1=10:00:00\r\nP2=10:00:05\r\n";
    // The same polling as ReadOnceSaved, up to about five seconds.
    for (int i = 0; i < 500 && Read(Log(kJan5, "LAST_VISIT.TXT")) != expected; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(Read(Log(kJan5, "LAST_VISIT.TXT")), expected);
    EXPECT_FALSE(Exists(Log(kJan5, "P1.txt")));  // the lines themselves wait for the write-out
}

// Players that send cached plays mix days; the sums wait for the write-out of their own day's file, and a
// player heard from again within the same second keeps its latest time.
TEST_F(RecordWritersTest, MixedDaysAndRepeatedSecondsKeepEverySumAndVisit) {
    // Expected Jan 5 values: a.mpg from two messages is 10+10=20, and b.mpg from three messages is
    // 3×5=15. The Jan 6 message is summed only in its own day's files. P2's visit is 10:00:01, its
    // last message, and P2.txt keeps arrival order rather than time order.
    Modules modules(1000);
    modules.Write(kJan5At10, "P1", "BILLING: a.mpg;10");
    modules.Write(kJan5At10, "P1", "BILLING: a.mpg;10");
    modules.Write(kJan6Early, "P1", "BILLING: a.mpg;20");
    modules.Write(kJan5At10 + 1, "P2", "BILLING: b.mpg;5");
    modules.Write(kJan5At10, "P2", "BILLING: b.mpg;5");
    modules.Write(kJan5At10 + 1, "P2", "CONTENT UPDATE SIZE: u.zip;7");
    modules.Write(kJan5At10 + 1, "P2", "BILLING: b.mpg;5");
    modules.Flush();
    EXPECT_EQ(Read(Billing(kJan5, "SUMMARY.TXT")),
              "[COUNT]\r\na.mpg=2\r\nb.mpg=3\r\n[SUMMARY]\r\na.mpg=20\r\nb.mpg=15\r\n[P1]\r\na.mpg=20\r\n"
              "[P2]\r\nb.mpg=15\r\n");
    EXPECT_EQ(Read(Billing(kJan6, "SUMMARY.TXT")),
              "[COUNT]\r\na.mpg=1\r\n[SUMMARY]\r\na.mpg=20\r\n[P1]\r\na.mpg=20\r\n");
    EXPECT_EQ(Read(Update(kJan5, "SUMMARY.TXT")), "[SUMMARY]\r\nu.zip=7\r\n[P2]\r\nu.zip=7\r\n");
    EXPECT_EQ(Read(Log(kJan5, "LAST_VISIT.TXT")), "[last_visit]\r\nP1=10:00:00\r\nP2=10:00:01\r\n");
    EXPECT_EQ(Read(Log(kJan6, "LAST_VISIT.TXT")), "[last_visit]\r\nP1=00:00:05\r\n");
    EXPECT_EQ(Read(Billing(kJan5, "P2.txt")),
              "10:00:01 192.168.0.7 BILLING: b.mpg;5\r\n10:00:00 192.168.0.7 BILLING: b.mpg;5\r\n"
              "10:00:01 192.168.0.7 BILLING: b.mpg;5\r\n");
}

// The writers are destroyed without Flush, so their buffered messages never reach any file. A
// SUMMARY.TXT that reads as "" was never written.
TEST_F(RecordWritersTest, DestroyingAWriterDiscardsWhatIsBuffered) {
    {
        Modules modules(1000);
        modules.Write(kJan5At10, "P1", "BILLING: a.mpg;30");
    }
    EXPECT_FALSE(Exists(Log(kJan5, "P1.txt")));
    EXPECT_FALSE(Exists(Billing(kJan5, "P1.txt")));
    EXPECT_EQ(Read(Billing(kJan5, "SUMMARY.TXT")), "");
}

TEST_F(RecordWritersTest, DayFoldersUseEnglishMonthsWhateverTheLocale) {
    // Only locales the machine has can be tried; the folder name is checked either way.
    for (const char* locale : {"de_DE.UTF-8", "fr_FR.UTF-8", "es_ES.UTF-8", "de_DE.utf8", "fr_FR.utf8"})
        if (std::setlocale(LC_ALL, locale))
            break;
    {
        CRecordBase log;
        log.SetMessageMax(1);
        // With a maximum of one, each Write is a write-out, so both day folders exist when the
        // block ends. 1267747200 is 2010-03-05 00:00:00 UTC.
        log.Write(1267747200 + 3600, "P1", "10.0.0.1", "x");  // 2010-03-05 01:00:00 UTC
        log.Write(1291507200, "P1", "10.0.0.1", "y");         // 2010-12-05 00:00:00 UTC
    }
    // The C locale is restored so that later tests do not run under the one chosen here.
    std::setlocale(LC_ALL, "C");
    EXPECT_TRUE(Exists(fs::path("log") / "2010 March 05" / "P1.txt"));
    EXPECT_TRUE(Exists(fs::path("log") / "2010 December 05" / "P1.txt"));
}

// A day folder that differs only in letter case is reused. Its lowercase last_visit.txt is read
// and extended: OLD is kept and P1 is appended. No folder or file with the usual capitals is
// created.
TEST_F(RecordWritersTest, DayFolderAndLastVisitAreFoundWithoutRegardToCase) {
    fs::create_directories(Home() / "log" / "2010 JANUARY 05");
    std::ofstream(Home() / "log" / "2010 JANUARY 05" / "last_visit.txt", std::ios::binary)
        << "[last_visit]\r\nOLD=09:00:00\r\n";
    CRecordBase log;
    log.SetMessageMax(1);
    log.Write(kJan5At10, "P1", "10.0.0.1", "x");
    log.Flush(true);
    EXPECT_EQ(Read(fs::path("log") / "2010 JANUARY 05" / "P1.txt"), "10:00:00 10.0.0.1 x\r\n");
    EXPECT_EQ(Read(fs::path("log") / "2010 JANUARY 05" / "last_visit.txt"),
              "[last_visit]\r\nOLD=09:00:00\r\nP1=10:00:00\r\n");
    EXPECT_FALSE(Exists(fs::path("log") / "2010 JANUARY 05" / "LAST_VISIT.TXT"));
    EXPECT_FALSE(Exists(fs::path("log") / kJan5));
}

// Expected to be refused: names with separators, the dot names, control characters (tab, CR, DEL),
// names matching the writers' own files in any case, a 32-character name, and "/". Tree() ==
// {"home"} shows that not even a day folder appears for them.
TEST_F(RecordWritersTest, PlayerNamesThatLeaveTheTreeAreDropped) {
    const std::string tooLong(32, 'x');
    const char* const names[] = {"../evil",    "a/b",       "a\\b",          ".",
                                 "..",         "tab\there", "cr\r",          "\x7f",
                                 "LAST_VISIT", "summary",   tooLong.c_str(), "/"};
    {
        Modules modules(1);
        for (const char* name : names) {
            SCOPED_TRACE(name);
            modules.Write(kJan5At10, name, "BILLING: a.mpg;30");
            modules.Write(kJan5At10, name, "CONTENT UPDATE SIZE: p.zip;30");
        }
        modules.Flush();
    }
    EXPECT_EQ(Tree(), std::set<std::string>{"home"});

    // A 31-character name and inner dots are accepted. So the length limit lies between 31 and 32
    // characters.
    Modules modules(1);
    modules.Write(kJan5At10, std::string(31, 'y').c_str(), "fine: 31 characters");
    modules.Write(kJan5At10, "dots..in.name", "fine too");
    EXPECT_TRUE(Exists(Log(kJan5, (std::string(31, 'y') + ".txt").c_str())));
    EXPECT_TRUE(Exists(Log(kJan5, "dots..in.name.txt")));
}

// Each body either lacks a ";" after the two characters that follow the keyword or stops at the
// keyword. The summing writers drop all seven, and no summary is created.
TEST_F(RecordWritersTest, ShortSummedBodiesAreRejectedWithoutReadingOutOfBounds) {
    const char* const bodies[] = {"BILLING",
                                  "BILLING;5",
                                  "BILLING:;5",
                                  "BILLING: no semicolon",
                                  "CONTENT UPDATE SIZE",
                                  "CONTENT UPDATE SIZE;7",
                                  "CONTENT UPDATE SIZE:;7"};
    Modules modules(1);
    for (const char* body : bodies)
        modules.Write(kJan5At10, "P1", body);
    modules.Flush();
    EXPECT_FALSE(Exists(Billing(kJan5, "P1.txt")));
    EXPECT_FALSE(Exists(Update(kJan5, "P1.txt")));
    EXPECT_FALSE(Exists(Billing(kJan5, "SUMMARY.TXT")));
    std::string logLines = Read(Log(kJan5, "P1.txt"));
    // Seven newlines, one for each body, written by the log writer.
    EXPECT_EQ(std::count(logLines.begin(), logLines.end(), '\n'), 7);  // the log writer keeps every line

    // A name that starts right at the ";" is an empty name, not a short body.
    modules.Write(kJan5At10, "P1", "BILLING: ;5");
    modules.Write(kJan5At10, "P1", "CONTENT UPDATE SIZE: ;6");
    modules.Flush();
    // ": " are the two characters skipped after the keyword, so ";5" gives the empty name with the
    // value 5.
    EXPECT_EQ(Read(Billing(kJan5, "SUMMARY.TXT")), "[COUNT]\r\n=1\r\n[SUMMARY]\r\n=5\r\n[P1]\r\n=5\r\n");
    EXPECT_EQ(Read(Update(kJan5, "SUMMARY.TXT")), "[SUMMARY]\r\n=6\r\n[P1]\r\n=6\r\n");
}

// A player whose file cannot be written (here a folder stands in its way) must not hold back the others;
// its lines wait for the next write-outs, up to CRecordBase::kKeptLinesMax lines, the oldest then dropped.
TEST_F(RecordWritersTest, UnwritablePlayerFileNeitherStallsNorHoldsBackOthers) {
    // A folder named like the player's file makes writing that file fail. The maximum of one makes
    // every Write a write-out.
    CRecordBase log;
    log.SetMessageMax(1);
    log.Write(kJan5At10, "good", "10.0.0.1", "first");
    fs::create_directories(Home() / "log" / kJan5 / "blocked.txt");
    fs::create_directories(Home() / "log" / kJan5 / "healed.txt");

    log.Write(kJan5At10 + 1, "blocked", "10.0.0.2", "b1");
    log.Write(kJan5At10 + 2, "healed", "10.0.0.3", "h1");
    log.Write(kJan5At10 + 3, "good", "10.0.0.1", "second");
    // The good player's file is written even though the other two fail in the same write-outs.
    EXPECT_EQ(Read(Log(kJan5, "good.txt")), "10:00:00 10.0.0.1 first\r\n10:00:03 10.0.0.1 second\r\n");

    // Once the folder is gone, the kept h1 line is written before h2.
    fs::remove(Home() / "log" / kJan5 / "healed.txt");
    log.Write(kJan5At10 + 4, "healed", "10.0.0.3", "h2");
    EXPECT_EQ(Read(Log(kJan5, "healed.txt")), "10:00:02 10.0.0.3 h1\r\n10:00:04 10.0.0.3 h2\r\n");

    // kKeptLinesMax more lines for the blocked player go beyond the limit. The expected file holds
    // only b2, so none of the kept lines survive.
    for (int i = 0; i < CRecordBase::kKeptLinesMax; ++i)
        log.Write(kJan5At10 + 5, "blocked", "10.0.0.2", "bn");
    fs::remove(Home() / "log" / kJan5 / "blocked.txt");
    log.Write(kJan5At10 + 9, "blocked", "10.0.0.2", "b2");
    EXPECT_EQ(Read(Log(kJan5, "blocked.txt")), "10:00:09 10.0.0.2 b2\r\n");
    log.Flush(true);
    // The visits are listed in the order players were first heard. Blocked's 10:00:09 shows visits
    // are recorded even while its file fails.
    EXPECT_EQ(Read(Log(kJan5, "LAST_VISIT.TXT")),
              "[last_visit]\r\ngood=10:00:03\r\nblocked=10:00:09\r\nhealed=10:00:04\r\n");
}

// Lines kept back by a failing file do not make every later message a write-out of its own.
TEST_F(RecordWritersTest, KeptLinesDoNotCountTowardsTheMessageMaximum) {
    // The three blocked messages reach the maximum, but their write-out fails and the lines are
    // kept. If kept lines counted, the first good message would trigger a write-out; good.txt not
    // existing shows it does not.
    CRecordBase log;
    log.SetMessageMax(3);
    fs::create_directories(Home() / "log" / kJan5 / "blocked.txt");
    for (int i = 0; i < 3; ++i)
        log.Write(kJan5At10 + i, "blocked", "10.0.0.2", "b");
    log.Write(kJan5At10 + 3, "good", "10.0.0.1", "one");
    log.Write(kJan5At10 + 4, "good", "10.0.0.1", "two");
    EXPECT_FALSE(Exists(Log(kJan5, "good.txt")));
    fs::remove(Home() / "log" / kJan5 / "blocked.txt");
    // The third good message reaches the maximum. Its write-out also retries blocked's kept lines
    // now that the folder is gone.
    log.Write(kJan5At10 + 5, "good", "10.0.0.1", "three");
    EXPECT_EQ(Read(Log(kJan5, "good.txt")),
              "10:00:03 10.0.0.1 one\r\n10:00:04 10.0.0.1 two\r\n10:00:05 10.0.0.1 three\r\n");
    EXPECT_EQ(Read(Log(kJan5, "blocked.txt")),
              "10:00:00 10.0.0.2 b\r\n10:00:01 10.0.0.2 b\r\n10:00:02 10.0.0.2 b\r\n");
}

// A write cut short (here by a file size limit) leaves the tail of a line in the file; the rest of the
// line follows with the next write-out, so the file ends up whole.
TEST_F(RecordWritersTest, ShortWriteContinuesWhereItStopped) {
    CRecordBase log;
    log.SetMessageMax(1);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // The hard limit is kept, so the old soft limit can be put back without privilege.
    rlimit small{40, old.rlim_max};
    // Ignoring SIGXFSZ makes an oversized write come back short instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    log.Write(kJan5At10, "P1", "10.0.0.1", "a body long enough to cross the limit");
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, SIG_DFL);
    // The file size is exactly the 40-byte limit, so the first line stops partway.
    EXPECT_EQ(fs::file_size(Home() / Log(kJan5, "P1.txt")), 40u);

    // This write-out first completes the cut line, then appends the new one.
    log.Write(kJan5At10 + 1, "P1", "10.0.0.1", "next");
    EXPECT_EQ(Read(Log(kJan5, "P1.txt")),
              "10:00:00 10.0.0.1 a body long enough to cross the limit\r\n10:00:01 10.0.0.1 next\r\n");
}
