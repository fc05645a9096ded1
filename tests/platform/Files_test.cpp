/*
 * Exercises the platform file helpers inside a fresh per-test folder: one-level folder creation,
 * case-insensitive lookup of a folder entry, whole-file reads that may create the file, and file
 * replacement that reports an errno-style code and leaves no temporary file behind. Each test
 * builds its files inside m_Folder, which SetUp makes and TearDown deletes, so tests never see
 * each other's files.
 */
#include "platform/Files.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

class FilesTest : public ::testing::Test {
  protected:
    void SetUp() override { m_Folder = test_support::FreshTestFolder("platform-files"); }
    void TearDown() override { fs::remove_all(m_Folder); }
    // PathOf and ReadFile resolve a bare name inside the test folder, so assertions can name files
    // the way the code under test sees them.
    std::string PathOf(const char* name) const { return (m_Folder / name).string(); }
    std::string ReadFile(const char* name) const { return test_support::ReadFileBytes(m_Folder / name); }

    fs::path m_Folder;
};

}  // namespace

TEST_F(FilesTest, FoldersAreCreatedOneLevelAndFoundWithoutRegardToCase) {
    EXPECT_TRUE(platform::CreateFolder(PathOf("2010 January 05")));
    EXPECT_TRUE(platform::CreateFolder(PathOf("2010 January 05")));  // existing is fine
    // Only one level is made: a missing parent makes creation fail, and so does a plain file that
    // already holds the name.
    EXPECT_FALSE(platform::CreateFolder(PathOf("missing/child")));
    std::ofstream(m_Folder / "plain") << "x";
    EXPECT_FALSE(platform::CreateFolder(PathOf("plain")));
    EXPECT_FALSE(platform::IsFolder(PathOf("plain")));

    EXPECT_EQ(platform::FindEntryNoCase(m_Folder.string(), "2010 JANUARY 05"), "2010 January 05");
    EXPECT_EQ(platform::FindEntryNoCase(m_Folder.string(), "PLAIN"), "plain");
    std::ofstream(m_Folder / "PLAIN") << "x";
    std::ofstream(m_Folder / "Plain") << "x";
    // With plain, PLAIN and Plain all present, the entry spelled exactly as asked is the one
    // expected back.
    EXPECT_EQ(platform::FindEntryNoCase(m_Folder.string(), "Plain"), "Plain");
    // A prefix is not a match, and a folder that does not exist yields an empty name rather than
    // an error.
    EXPECT_EQ(platform::FindEntryNoCase(m_Folder.string(), "2010 January 0"), "");
    EXPECT_EQ(platform::FindEntryNoCase(PathOf("missing"), "x"), "");
}

TEST_F(FilesTest, ReadWholeFileCreatesOnlyWhenAsked) {
    std::string text = "stale";
    EXPECT_FALSE(platform::ReadWholeFile(PathOf("none.txt"), text, false));
    // A failed read still clears the output string, so a caller never sees stale contents.
    EXPECT_EQ(text, "");
    EXPECT_FALSE(fs::exists(m_Folder / "none.txt"));
    EXPECT_TRUE(platform::ReadWholeFile(PathOf("none.txt"), text, true));
    EXPECT_TRUE(fs::exists(m_Folder / "none.txt"));

    std::string big(100000, 'b');
    std::ofstream(m_Folder / "big.txt", std::ios::binary) << big;
    EXPECT_TRUE(platform::ReadWholeFile(PathOf("big.txt"), text, false));
    EXPECT_EQ(text, big);
}

TEST_F(FilesTest, ReplaceLeavesNoTemporaryFileBehind) {
    EXPECT_EQ(platform::ReplaceFile(PathOf("SUMMARY.TXT"), "new\r\n"), 0);
    EXPECT_EQ(platform::ReplaceFile(PathOf("SUMMARY.TXT"), "newer\r\n"), 0);
    EXPECT_EQ(ReadFile("SUMMARY.TXT"), "newer\r\n");
    // Failures come back as errno-style codes: a missing parent folder gives ENOENT, while 0 means
    // success.
    EXPECT_EQ(platform::ReplaceFile(PathOf("missing/SUMMARY.TXT"), "x"), ENOENT);

    fs::create_directories(m_Folder / "LAST_VISIT.TXT");  // a folder cannot be replaced by a file
    // Replacing a folder with a file fails with a nonzero code, and the entry count below shows
    // the failed attempt cleaned up after itself.
    EXPECT_NE(platform::ReplaceFile(PathOf("LAST_VISIT.TXT"), "x"), 0);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_Folder))
        ++entries;
    EXPECT_EQ(entries, 2u);  // SUMMARY.TXT and the LAST_VISIT.TXT folder, no temporary file
}

TEST_F(FilesTest, SyncedReplaceKeepsTheFilesMode) {
    ASSERT_EQ(platform::ReplaceFile(PathOf("a.ini"), "one", platform::Durability::Synced), 0);
    ::chmod(PathOf("a.ini").c_str(), 0640);
    ASSERT_EQ(platform::ReplaceFile(PathOf("a.ini"), "two\r\n", platform::Durability::Synced), 0);
    EXPECT_EQ(ReadFile("a.ini"), "two\r\n");
    // The chmod to 0640 between the two replaces must survive the second, synced one: owner read
    // and write plus group read.
    EXPECT_EQ(fs::status(m_Folder / "a.ini").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_NE(platform::ReplaceFile("", "x"), 0);
}
