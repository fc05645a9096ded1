/*
 * Exercises the cache of a sectioned key=value text file. Open loads a file, creating it empty
 * when it is missing. SetString changes only memory, and Save writes the sections in creation
 * order with CRLF line ends, and only when the content changed. Opening another file saves the
 * held one first, while destruction saves nothing. A fixture gives each test a fresh folder, and
 * Dump flattens sections for comparing what was parsed. The last test runs a saving thread and a
 * reading thread against the owner's writes.
 */
#include "service/CProfileReader.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace VexNamespace;
namespace fs = std::filesystem;

namespace {

// Each test gets its own fresh folder, so files left by one test never reach another.
class ProfileReaderTest : public ::testing::Test {
  protected:
    void SetUp() override { m_Folder = test_support::FreshTestFolder("profile-reader"); }
    void TearDown() override { fs::remove_all(m_Folder); }

    std::string PathOf(const char* name) const { return (m_Folder / name).string(); }
    void WriteFile(const char* name, const std::string& text) const {
        // Binary mode, so the exact line breaks of each case (CR, LF, LFCR) reach the file
        // unchanged.
        std::ofstream(m_Folder / name, std::ios::binary) << text;
    }
    std::string ReadFile(const char* name) const { return test_support::ReadFileBytes(m_Folder / name); }

    fs::path m_Folder;
};

/// Everything the cache holds, as (section, key=value ...) for comparisons.
std::vector<std::pair<std::string, std::vector<std::string>>> Dump(const CProfileReader& cache,
                                                                   const std::vector<std::string>& sections) {
    std::vector<std::pair<std::string, std::vector<std::string>>> dump;
    for (const auto& name : sections) {
        const CProfileReader::Section* section = nullptr;
        // A section that is not found is skipped, so a dump with no sections equals an empty
        // expectation.
        if (cache.FindSection(name, &section) != S_OK)
            continue;
        std::vector<std::string> lines;
        // Keys and values are parallel vectors read with the same index, giving lines in stored
        // order.
        for (std::size_t i = 0; i < section->keys.size(); ++i)
            lines.push_back(section->keys[i] + "=" + section->values[i]);
        dump.emplace_back(name, lines);
    }
    return dump;
}

}  // namespace

TEST_F(ProfileReaderTest, OpenOnMissingFileCreatesItEmpty) {
    CProfileReader cache;
    EXPECT_EQ(cache.GetFileName(), "");
    // An empty file name is refused, and Close fails when nothing is open.
    EXPECT_EQ(cache.Open(""), E_PROFILE_FAIL);
    EXPECT_EQ(cache.Close(), E_PROFILE_FAIL);

    // A missing file is created empty at Open; the checks below confirm its size is 0.
    ASSERT_EQ(cache.Open(PathOf("SUMMARY.TXT")), S_OK);
    EXPECT_EQ(cache.GetFileName(), PathOf("SUMMARY.TXT"));
    EXPECT_FALSE(cache.HasSections());
    ASSERT_TRUE(fs::exists(m_Folder / "SUMMARY.TXT"));
    EXPECT_EQ(fs::file_size(m_Folder / "SUMMARY.TXT"), 0u);
    EXPECT_EQ(cache.Close(), S_OK);
    // Close forgets the file name, back to the state before Open.
    EXPECT_EQ(cache.GetFileName(), "");
}

TEST_F(ProfileReaderTest, SetStringKeepsCreationOrderAndSaveWritesExactBytes) {
    CProfileReader cache;
    ASSERT_EQ(cache.Open(PathOf("SUMMARY.TXT")), S_OK);
    cache.SetString("COUNT", "a.mpg", "1");
    cache.SetString("COUNT", "b.mpg", "1");
    cache.SetString("SUMMARY", "a.mpg", "30");
    // Setting an existing key replaces its value in place, so a.mpg stays ahead of b.mpg in the
    // saved text.
    cache.SetString("COUNT", "a.mpg", "2");
    EXPECT_EQ(cache.GetString("COUNT", "a.mpg"), "2");
    EXPECT_EQ(cache.GetString("COUNT", "A.MPG"), "");  // case-sensitive
    EXPECT_EQ(cache.GetString("nothing", "a.mpg"), "");

    const CProfileReader::Section* section = nullptr;
    const std::string* value = nullptr;
    EXPECT_EQ(cache.FindKey("COUNT", "zzz", &section, &value), PROFILE_NO_KEY);
    EXPECT_EQ(cache.FindKey("zzz", "a.mpg", &section, &value), PROFILE_NO_SECTION);
    EXPECT_EQ(cache.FindSection("zzz", &section), PROFILE_NO_SECTION);

    EXPECT_EQ(ReadFile("SUMMARY.TXT"), "");  // memory only until saved
    EXPECT_EQ(cache.Save(), S_OK);
    // Sections come in creation order, each line ends in CRLF, and the bare LF of nothing is used.
    EXPECT_EQ(ReadFile("SUMMARY.TXT"), "[COUNT]\r\na.mpg=2\r\nb.mpg=1\r\n[SUMMARY]\r\na.mpg=30\r\n");
}

TEST_F(ProfileReaderTest, LoadTextTakesTheTextAsTheFileContentWithoutTouchingTheFile) {
    CProfileReader cache;
    // The text is parsed as if read from the path, with mixed LF and CRLF, and no file is created.
    ASSERT_EQ(cache.LoadText(PathOf("SUMMARY.TXT"), "[s]\nk=v\r\n"), S_OK);
    EXPECT_FALSE(fs::exists(m_Folder / "SUMMARY.TXT"));
    EXPECT_EQ(cache.GetFileName(), PathOf("SUMMARY.TXT"));
    EXPECT_EQ(cache.GetString("s", "k"), "v");
    // An empty snapshot file name marks nothing pending to write.
    EXPECT_TRUE(cache.TakeSnapshot().fileName.empty()) << "the text counts as saved";
    cache.SetString("s", "k", "w");
    EXPECT_EQ(cache.Save(), S_OK);
    // Saving a change rewrites the whole content with CRLF line ends, whatever breaks the loaded
    // text had.
    EXPECT_EQ(ReadFile("SUMMARY.TXT"), "[s]\r\nk=w\r\n");
}

TEST_F(ProfileReaderTest, ReadsEveryLineBreakAndIgnoresWhatIsNoKey) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::pair<std::string, std::vector<std::string>>> expected;
    };
    const std::string longValue(5000, 'v');  // far beyond the 511 characters older readers managed
    const std::vector<Case> cases = {
        {"crlf", "[s]\r\nk=v\r\nk2=v2\r\n", {{"s", {"k=v", "k2=v2"}}}},
        {"lf and cr", "[s]\nk=v\rk2=v2\n", {{"s", {"k=v", "k2=v2"}}}},
        {"lfcr", "[s]\n\rk=v\n\r", {{"s", {"k=v"}}}},
        {"no final break", "[s]\r\nk=v", {{"s", {"k=v"}}}},
        {"blank and plain lines", "[s]\r\n\r\nno equals\r\nk=v\r\n\r\n", {{"s", {"k=v"}}}},
        {"before first section", "k0=v0\r\n[s]\r\nk=v\r\n", {{"s", {"k=v"}}}},
        {"text after bracket", "[s]tail=x\r\nk=v\r\n", {{"s", {"k=v"}}}},
        {"untrimmed and split at first equals", "[ s ]\r\n k = v=w \r\n", {{" s ", {" k = v=w "}}}},
        {"unclosed section is no section", "[s\r\nk=v\r\n", {}},
        {"long line", "[s]\r\nk=" + longValue + "\r\nk2=v2\r\n", {{"s", {"k=" + longValue, "k2=v2"}}}},
    };
    // A new cache for each case reads IN.TXT, which WriteFile has just overwritten.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("IN.TXT", c.text);
        CProfileReader cache;
        ASSERT_EQ(cache.Open(PathOf("IN.TXT")), S_OK);
        // Both "s" and " s " are asked for because section names are not trimmed. In the unclosed
        // case "[s" makes no section, so k=v falls before any section and is dropped.
        EXPECT_EQ(Dump(cache, {"s", " s "}), c.expected);
        EXPECT_EQ(cache.HasSections(), !c.expected.empty());
    }
}

TEST_F(ProfileReaderTest, RepeatedSectionStaysSeparateAndLookupsFindTheFirst) {
    // The two [p] sections stay separate, and each lookup and SetString reaches the first one.
    WriteFile("IN.TXT", "[p]\r\nk=1\r\n[q]\r\nk=2\r\n[p]\r\nk=3\r\nj=4\r\n");
    CProfileReader cache;
    ASSERT_EQ(cache.Open(PathOf("IN.TXT")), S_OK);
    EXPECT_EQ(cache.GetString("p", "k"), "1");
    EXPECT_EQ(cache.GetString("p", "j"), "");
    cache.SetString("p", "j", "5");
    cache.Save();
    // The new key j is appended to the first [p]; the second [p]'s own j=4 is untouched.
    EXPECT_EQ(ReadFile("IN.TXT"), "[p]\r\nk=1\r\nj=5\r\n[q]\r\nk=2\r\n[p]\r\nk=3\r\nj=4\r\n");
}

TEST_F(ProfileReaderTest, SavedFileReadsBackTheSameAndDropsIgnoredLines) {
    WriteFile("IN.TXT", "junk\r\n[s]\r\n\r\nno equals\r\nk=v\r\n[t]\r\n=empty key\r\nx=\r\n");
    {
        CProfileReader cache;
        ASSERT_EQ(cache.Open(PathOf("IN.TXT")), S_OK);
        cache.SetString("t", "new", "value with = and [brackets]");
        cache.Save();
    }
    // The lines ignored on reading are gone, the empty key survives, and the value splits at the
    // first '=', so '=' and brackets round-trip.
    const std::string saved = "[s]\r\nk=v\r\n[t]\r\n=empty key\r\nx=\r\nnew=value with = and [brackets]\r\n";
    EXPECT_EQ(ReadFile("IN.TXT"), saved);

    CProfileReader again;
    ASSERT_EQ(again.Open(PathOf("IN.TXT")), S_OK);
    EXPECT_EQ(again.GetString("t", ""), "empty key");
    EXPECT_EQ(again.GetString("t", "new"), "value with = and [brackets]");
    // An identical value counts as no change, so the following Save writes nothing and the deleted
    // file stays absent.
    again.SetString("s", "k", "v");  // unchanged content needs no write
    fs::remove(m_Folder / "IN.TXT");
    again.Save();
    EXPECT_FALSE(fs::exists(m_Folder / "IN.TXT"));
    // A real change rewrites the complete content, not just the changed key.
    again.SetString("s", "k", "w");
    again.Save();
    EXPECT_EQ(ReadFile("IN.TXT"),
              "[s]\r\nk=w\r\n[t]\r\n=empty key\r\nx=\r\nnew=value with = and [brackets]\r\n");
}

TEST_F(ProfileReaderTest, OpenOtherFileSavesTheHeldOneAndDestructionSavesNothing) {
    {
        CProfileReader cache;
        ASSERT_EQ(cache.Open(PathOf("A.TXT")), S_OK);
        cache.SetString("s", "k", "a");
        // Reopening the held file keeps the unsaved change in memory and writes nothing.
        ASSERT_EQ(cache.Open(PathOf("A.TXT")), S_OK);  // the same file: nothing happens
        EXPECT_EQ(ReadFile("A.TXT"), "");
        // Opening another file saves A first, then starts B with no content of A.
        ASSERT_EQ(cache.Open(PathOf("B.TXT")), S_OK);
        EXPECT_EQ(ReadFile("A.TXT"), "[s]\r\nk=a\r\n");
        EXPECT_EQ(cache.GetString("s", "k"), "");
        cache.SetString("s", "k", "b");
    }
    // B.TXT is still the empty file Open created: the k=b change was lost at destruction.
    EXPECT_EQ(ReadFile("B.TXT"), "");
}

TEST_F(ProfileReaderTest, FailedSaveIsRetriedByTheNextSave) {
    fs::create_directories(m_Folder / "day");
    CProfileReader cache;
    ASSERT_EQ(cache.Open((m_Folder / "day" / "SUMMARY.TXT").string()), S_OK);
    cache.SetString("s", "k", "1");
    // With the folder gone the write cannot happen, yet Save still returns S_OK.
    fs::remove_all(m_Folder / "day");
    EXPECT_EQ(cache.Save(), S_OK);  // failures are not reported
    fs::create_directories(m_Folder / "day");
    // The unsaved change is still pending, so this Save writes it once the folder exists again.
    EXPECT_EQ(cache.Save(), S_OK);
    std::ifstream in(m_Folder / "day" / "SUMMARY.TXT", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "[s]\r\nk=1\r\n");
}

// Saves from another thread while the owner keeps changing values: the file is whole at every moment,
// and the last save leaves the latest content, never an older copy.
TEST_F(ProfileReaderTest, ConcurrentSavesNeverLeaveOlderContentOrTornFile) {
    CProfileReader cache;
    ASSERT_EQ(cache.Open(PathOf("LAST.TXT")), S_OK);
    std::atomic<bool> done{false};
    std::atomic<int> tornReads{0};
    // Saves as fast as it can while the main thread keeps changing values.
    std::thread saver([&] {
        while (!done)
            cache.Save();
    });
    std::thread reader([&] {
        while (!done) {
            std::string text = ReadFile("LAST.TXT");
            // Any non-empty read must start with the section header and end with CRLF; anything
            // else counts as torn.
            if (!text.empty() &&
                (text.rfind("[s]\r\n", 0) != 0 || text.size() < 2 || text.substr(text.size() - 2) != "\r\n"))
                ++tornReads;
        }
    });
    auto key = [](int k) { return std::string("k").append(std::to_string(k)); };
    // 3000 writes spread over 40 keys. Key k was last set at the largest i below 3000 with i % 40
    // == k, which is 2960 + k; for example k39 holds 2999.
    for (int i = 0; i < 3000; ++i)
        cache.SetString("s", key(i % 40), std::to_string(i));
    // This Save follows the last change, so the file it leaves must hold the latest values even
    // though the saver thread is still running.
    cache.Save();
    done = true;
    saver.join();
    reader.join();
    EXPECT_EQ(tornReads, 0);
    CProfileReader check;
    ASSERT_EQ(check.Open(PathOf("LAST.TXT")), S_OK);
    for (int k = 0; k < 40; ++k)
        EXPECT_EQ(check.GetString("s", key(k)), std::to_string(2960 + k));
}
