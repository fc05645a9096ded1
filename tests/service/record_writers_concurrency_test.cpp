// The record writers under several writing threads, flush requests and readers. Tests run with TZ=UTC.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "service/CBillRBase.h"
#include "service/CContentUpdateSize.h"
#include "service/CRecordBase.h"

using namespace VexNamespace;
namespace fs = std::filesystem;

namespace {

// Every write below adds at most 2999 s to this time, which is 10:49:59, so all lines stay on
// 2010-01-05.
constexpr std::int64_t kJan5At10 = 1262685600;  // 2010-01-05 10:00:00 UTC
const char* const kJan5 = "2010 January 05";

/// Concatenates texts and numbers (GCC 12 warns falsely about chains of std::string operator+).
template <typename... Parts>
std::string Cat(const Parts&... parts) {
    // The fold expression streams every part in order, so Cat("P", 3) gives "P3".
    std::ostringstream text;
    (text << ... << parts);
    return text.str();
}

class ConcurrencyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and test name keep concurrent runs apart; the checks read the writers'
        // files from this folder.
        m_Home =
            fs::temp_directory_path() / Cat("writers-concurrency-", ::getpid(), "-",
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything left by an earlier run with the same id and name.
        fs::remove_all(m_Home);
        fs::create_directories(m_Home);
        ::setenv("PEXWELL_HOME", m_Home.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("PEXWELL_HOME");
        fs::remove_all(m_Home);
    }
    // A missing file yields an empty string, which the readers below treat as not yet written.
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path m_Home;
};

/// `pattern` with "#" standing for one or more digits; everything else must match exactly.
bool Matches(std::string_view text, std::string_view pattern) {
    std::size_t t = 0;
    for (char c : pattern) {
        if (c != '#') {
            if (t == text.size() || text[t++] != c)
                return false;
            continue;
        }
        std::size_t start = t;
        while (t < text.size() && std::isdigit(static_cast<unsigned char>(text[t])))
            ++t;
        if (t == start)
            return false;
    }
    // Trailing text fails the match, so a pattern must cover the whole line.
    return t == text.size();
}

/// A whole INI file of the writers: lines ended by "\r\n", the first `header`, each other one matching one
/// of `patterns`.
bool WholeIni(const std::string& text, std::string_view header,
              std::initializer_list<std::string_view> patterns) {
    // A file cut inside its last line, or an empty one, does not end in "\r\n" and fails here.
    if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0)
        return false;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        std::string_view line(text.data() + start, end - start);
        // Only the first line is compared with `header`; no later line is held to it.
        if (start == 0) {
            if (line != header)
                return false;
            continue;
        }
        // A line matching none of the patterns, such as a half-written "c1=", rejects the file.
        if (std::none_of(patterns.begin(), patterns.end(),
                         [&](std::string_view p) { return Matches(line, p); }))
            return false;
    }
    return true;
}

// 4 × 2500 gives 10,000 messages offered to each writer.
constexpr int kThreads = 4;
constexpr int kPerThread = 2500;
constexpr int kPlayers = 10;

std::string PlayerOf(int thread, int i) {
    // Example: thread 2, message 13 gives (14 + 13) % 10 = 7, so "P7"; each thread spreads over
    // all ten players, so every player file mixes lines from all threads.
    return Cat("P", (thread * 7 + i) % kPlayers);
}

/// Thread `thread` sends message `i` from address 10.0.<thread>.1 at 10:00:00 + i seconds, so every line
/// tells which message it is.
std::string BodyOf(int thread, int i) {
    // i % 3 picks the kind: 0 is billing of c0–c4 with duration i % 7, 1 is a content update of u0
    // or u1 with size i, and 2 is a status line.
    if (i % 3 == 0)
        return Cat("BILLING: c", i % 5, ".mpg;", i % 7);
    if (i % 3 == 1)
        return Cat("CONTENT UPDATE SIZE: u", i % 2, ".zip;", i);
    return Cat("STATUS thread ", thread, " message ", i, " all well");
}

// `takes` says which message numbers a folder must hold, following BodyOf's i % 3 split.
struct Branch {
    const char* folder;
    bool (*takes)(int i);
};
const Branch kBranches[] = {
    {"log", [](int) { return true; }},
    {"billing", [](int i) { return i % 3 == 0; }},
    {"content_update", [](int i) { return i % 3 == 1; }},
};

}  // namespace

// Four threads write through the same three writers while a fifth keeps asking for flushes and changing
// the message maximum: every message must end up exactly once, whole, in its player's file, each
// thread's messages in the order sent, and the summaries must add up.
TEST_F(ConcurrencyTest, ParallelWritersWithFlushesLoseAndInterleaveNothing) {
    {
        // The writers are destroyed at the closing brace, before any file is read.
        CRecordBase log;
        CBillRBase billing;
        CContentUpdateSize update;
        CRecordBase* const modules[] = {&log, &billing, &update};
        for (CRecordBase* module : modules)
            module->SetMessageMax(64);

        // Counts writer threads still running; the flusher stops once it reaches 0.
        std::atomic<int> running{kThreads};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // `t` is copied because the loop variable changes while threads still run.
            threads.emplace_back([&, t] {
                std::string address = Cat("10.0.", t, ".1");
                for (int i = 0; i < kPerThread; ++i) {
                    std::string player = PlayerOf(t, i), body = BodyOf(t, i);
                    // Every message is offered to all three writers; which ones write it is what
                    // kBranches encodes.
                    for (CRecordBase* module : modules)
                        module->Write(kJan5At10 + i, player.c_str(), address.c_str(), body.c_str());
                }
                --running;
            });
        }
        std::thread flusher([&] {
            // n / 7 % 4 walks the maxima: n = 0 sets 1, n = 7 sets 5, n = 14 sets 64, n = 21 sets
            // 1000, and n = 28 sets 1 again.
            const int maxima[] = {1, 5, 64, 1000};
            for (int n = 0; running > 0; ++n) {
                CRecordBase* module = modules[n % 3];
                module->Flush(n % 2 == 0);
                if (n % 7 == 0)
                    module->SetMessageMax(maxima[n / 7 % 4]);
                std::this_thread::yield();
            }
        });
        for (auto& thread : threads)
            thread.join();
        flusher.join();
        // Runs after all threads have joined, so this last flush races with nothing.
        for (CRecordBase* module : modules)
            module->Flush(true);
    }

    for (const Branch& branch : kBranches) {
        SCOPED_TRACE(branch.folder);
        std::map<std::pair<int, int>, int> seen;  // (thread, message) → times found
        for (const auto& entry : fs::directory_iterator(m_Home / branch.folder / kJan5)) {
            std::string file = entry.path().filename().string();
            // The check is case-sensitive, so SUMMARY.TXT and LAST_VISIT.TXT are skipped and only
            // player files are read.
            if (entry.path().extension() != ".txt")
                continue;
            std::string player = file.substr(0, file.size() - 4);
            std::ifstream in(entry.path(), std::ios::binary);
            std::string text;
            int last[kThreads] = {-1, -1, -1, -1};
            // getline splits on '\n' only, so each line keeps its '\r'.
            while (std::getline(in, text)) {
                // "10:MM:SS 10.0.T.1 body\r"
                ASSERT_TRUE(Matches(std::string_view(text).substr(0, 18), "10:#:# 10.0.#.1 ") &&
                            text.size() > 19 && text.back() == '\r')
                    << file << ": " << text;
                // The fixed offsets assume "10:MM:SS 10.0.T.1 "; for example, "10:41:39" gives i =
                // 41 × 60 + 39 = 2499, and T is at index 14 with the body from index 18.
                int i = std::stoi(text.substr(3, 2)) * 60 + std::stoi(text.substr(6, 2));
                int t = text[14] - '0';
                ASSERT_LT(t, kThreads);
                EXPECT_EQ(player, PlayerOf(t, i)) << text;
                EXPECT_EQ(text.substr(18, text.size() - 19), BodyOf(t, i));
                // Within one file, each thread's lines must rise strictly.
                EXPECT_GT(i, last[t]) << file << ": thread " << t << " out of order";
                last[t] = i;
                ++seen[{t, i}];
            }
        }
        int expected = 0;
        for (int t = 0; t < kThreads; ++t) {
            for (int i = 0; i < kPerThread; ++i) {
                if (!branch.takes(i))
                    continue;
                ++expected;
                // operator[] inserts a missing pair with 0, so a lost message fails here.
                EXPECT_EQ(seen[std::make_pair(t, i)], 1) << "thread " << t << " message " << i;
            }
        }
        // Together with the per-pair checks, a larger map can only mean pairs this branch should
        // not hold.
        EXPECT_EQ(static_cast<int>(seen.size()), expected);
    }

    // Summaries: recompute the sums the billing and content-update messages make.
    std::map<std::string, long long> count, duration, size;
    std::map<std::string, std::map<std::string, long long>> playerDuration;
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kPerThread; ++i) {
            if (i % 3 == 0) {
                std::string content = Cat("c", i % 5, ".mpg");
                ++count[content];
                duration[content] += i % 7;
                playerDuration[PlayerOf(t, i)][content] += i % 7;
            } else if (i % 3 == 1) {
                size[Cat("u", i % 2, ".zip")] += i;
            }
        }
    }
    std::string summary = Read(m_Home / "billing" / kJan5 / "SUMMARY.TXT");
    for (const auto& [content, n] : count) {
        // Both values are searched anywhere in the file, so only their presence is proven, not
        // their section.
        EXPECT_NE(summary.find(Cat(content, "=", n, "\r\n")), std::string::npos) << content;
        EXPECT_NE(summary.find(Cat(content, "=", duration[content], "\r\n")), std::string::npos);
    }
    for (const auto& [player, sums] : playerDuration) {
        std::size_t section = summary.find(Cat("[", player, "]\r\n"));
        ASSERT_NE(section, std::string::npos) << player;
        // Content names start with 'c', so the next '[' can only open the next section.
        std::size_t end = summary.find('[', section + 1);
        std::string body =
            summary.substr(section, end == std::string::npos ? std::string::npos : end - section);
        for (const auto& [content, sum] : sums)
            EXPECT_NE(body.find(Cat(content, "=", sum, "\r\n")), std::string::npos) << player;
    }
    std::string updates = Read(m_Home / "content_update" / kJan5 / "SUMMARY.TXT");
    // Every thread's first content update (i = 1) names u1.zip, and u0.zip first appears at i = 4,
    // hence the expected order.
    EXPECT_EQ(updates.substr(0, updates.find("[P")),
              Cat("[SUMMARY]\r\nu1.zip=", size["u1.zip"], "\r\nu0.zip=", size["u0.zip"], "\r\n"));

    std::string lastVisit = Read(m_Home / "log" / kJan5 / "LAST_VISIT.TXT");
    // Each of P0–P9 must have a last-visit time within the ten o'clock hour.
    for (int p = 0; p < kPlayers; ++p)
        EXPECT_NE(lastVisit.find(Cat("P", p, "=10:")), std::string::npos) << lastVisit;
}

// Readers open LAST_VISIT.TXT and SUMMARY.TXT at any moment while they are rewritten after every message:
// each read must be a whole file, old or new.
TEST_F(ConcurrencyTest, ReadersNeverSeeATornSummaryOrLastVisitFile) {
    const fs::path lastVisitPath = m_Home / "log" / kJan5 / "LAST_VISIT.TXT";
    const fs::path summaryPath = m_Home / "billing" / kJan5 / "SUMMARY.TXT";
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    // A failed ASSERT returns from the lambda, ending only this reader thread.
    auto checkLastVisit = [&] {
        std::size_t lastKeys = 0;
        while (!done) {
            std::string text = Read(lastVisitPath);
            if (text.empty())
                continue;  // not created yet, or created empty before its first save
            ASSERT_TRUE(WholeIni(text, "[last_visit]", {"P#=10:#:#"})) << text;
            // Each '=' is one player's entry.
            std::size_t keys = static_cast<std::size_t>(std::count(text.begin(), text.end(), '='));
            EXPECT_GE(keys, lastKeys);  // players only ever join
            lastKeys = keys;
            ++reads;
        }
    };
    // Besides the line format, both the [SUMMARY] and player sections must be present, so a file
    // holding only the count part fails.
    auto checkSummary = [&] {
        while (!done) {
            std::string text = Read(summaryPath);
            if (text.empty())
                continue;
            ASSERT_TRUE(WholeIni(text, "[COUNT]", {"c#=#", "[SUMMARY]", "[P#]"}) &&
                        text.find("[SUMMARY]") != std::string::npos && text.find("[P") != std::string::npos)
                << text;
            ++reads;
        }
    };
    std::thread lastVisitReader(checkLastVisit);
    std::thread summaryReader(checkSummary);
    {
        CRecordBase log;
        CBillRBase billing;
        log.SetMessageMax(1000);
        billing.SetMessageMax(1);  // the summary is saved with every message
        for (int i = 0; i < 3000; ++i) {
            std::string player = Cat("P", i % 50);
            std::string body = Cat("BILLING: c", i % 4, ";", i % 60);
            log.Write(kJan5At10 + i / 10, player.c_str(), "10.0.0.1", body.c_str());
            billing.Write(kJan5At10 + i / 10, player.c_str(), "10.0.0.1", body.c_str());
        }
        log.Flush(true);
    }
    // Set after the writers are destroyed, so the readers also see the final files.
    done = true;
    lastVisitReader.join();
    summaryReader.join();
    // Counts non-empty reads from both threads, so the checks really ran.
    EXPECT_GT(reads, 10);
    std::string lastVisit = Read(lastVisitPath);
    // i % 50 makes 50 distinct players, each appearing once.
    EXPECT_EQ(std::count(lastVisit.begin(), lastVisit.end(), '='), 50);
    EXPECT_NE(lastVisit.find("P49=10:04:59\r\n"), std::string::npos);
}
