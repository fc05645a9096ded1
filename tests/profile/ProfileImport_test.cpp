/*
 * Exercises profile import in three steps: a format check that accepts a file only when its
 * leading section matches the requested kind, a Replace import that copies the file byte for byte
 * to the program folder's profile path and reloads the rows, and a Merge import that adds only
 * keys not already present. TempFolder points QUILL_HOME at a fresh folder, so ProgramFolder()
 * resolves inside it. Import changes the in-memory _QM_PROJECT. The last test passes the merged
 * rows to SaveProfileRows, whose validation can refuse them without touching the file.
 */
#include "profile/ProfileImport.h"

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "profile/ProfilePaths.h"
#include "profile/ProfileRows.h"

namespace {

class ProfileImportTest : public TempFolder {};

// A player profile with CRLF line ends, a [summary] section and two keys; p2's first description
// holds "a=b", which a merge accepts but row validation later refuses.
const std::string kPlayers =
    "[summary]\r\nproject=\r\nversion=1\r\ndescription_count=3\r\ndescription1=\r\ndescription2=\r\n"
    "description3=\r\n[p1]\r\ndescription1=imported\r\ndescription2=\r\ndescription3=\r\n"
    "[p2]\r\ndescription1=a=b\r\ndescription2=\r\ndescription3=\r\n";

// In the cases, [summary] bytes pass only as Player and [content_summary] bytes only as Content.
// The same player bytes with the mark in front fail, and text with no section at all fails.
TEST_F(ProfileImportTest, FormatCheck) {
    struct Case {
        const char* name;
        std::string bytes;
        ProfileKind kind;
        bool correct;
    } cases[] = {
        {"player profile", kPlayers, ProfileKind::Player, true},
        {"content profile as player", "[content_summary]\r\nproject=x\r\n", ProfileKind::Player, false},
        {"content profile", "[content_summary]\r\nproject=x\r\n", ProfileKind::Content, true},
        {"player profile as content", kPlayers, ProfileKind::Content, false},
        {"summary behind a mark", "\xEF\xBB\xBF" + kPlayers, ProfileKind::Player, false},
        {"not an INI file", "hello", ProfileKind::Player, false},
    };
    for (const Case& c : cases) {
        // Every case overwrites the same import file, so no case sees another case's bytes.
        WriteBytes(At("import.ini"), c.bytes);
        EXPECT_EQ(ProfileFormatIsCorrect(At("import.ini"), c.kind), c.correct) << c.name;
    }
    // A content file imported as a Player profile is refused with FormatIncorrect before anything
    // is written, as the exists check below confirms.
    _QM_PROJECT data;
    WriteBytes(At("import.ini"), "[content_summary]\r\n[c1]\r\n");
    EXPECT_EQ(ImportProfile(ImportMode::Replace, ProfileKind::Player, At("import.ini"), ProgramFolder(),
                            "Demo", data),
              ImportResult::FormatIncorrect);
    EXPECT_FALSE(fs::exists(ProfileFilePath(ProgramFolder(), "Demo", ProfileKind::Player)));
}

TEST_F(ProfileImportTest, ReplaceCopiesAndReloads) {
    WriteBytes(At("import.ini"), kPlayers);
    _QM_PROJECT data;
    // The "old" row must disappear: after Replace the rows come only from the imported file, in
    // file order, so p1 is first.
    data.players = {{"old", "", "", ""}};
    ASSERT_EQ(ImportProfile(ImportMode::Replace, ProfileKind::Player, At("import.ini"), ProgramFolder(),
                            "Demo", data),
              ImportResult::Replaced);
    EXPECT_EQ(ReadBytes(ProfileFilePath(ProgramFolder(), "Demo", ProfileKind::Player)), kPlayers);
    ASSERT_EQ(data.players.size(), 2u);
    EXPECT_EQ(data.players[0], (_HCONTENT{"p1", "imported", "", ""}));

    // A regular file given as the program folder makes the profile path unwritable, so the import
    // reports WriteFailed and the two rows loaded above stay in memory.
    WriteBytes(At("file"), "");
    EXPECT_EQ(
        ImportProfile(ImportMode::Replace, ProfileKind::Player, At("import.ini"), At("file"), "Demo", data),
        ImportResult::WriteFailed);
    EXPECT_EQ(data.players.size(), 2u);
}

// A merge adds only new keys; the save that follows refuses the merged "=" and writes nothing, while the
// merged rows stay in memory.
TEST_F(ProfileImportTest, MergeKeepsPresentEntriesAndIsValidatedOnSave) {
    WriteBytes(At("import.ini"), kPlayers);
    std::string path = ProfileFilePath(ProgramFolder(), "Demo", ProfileKind::Player);
    // The profile on disk already has p1 with its own description, so the merge keeps "mine" and
    // appends only p2 from the import.
    WriteBytes(path, "[summary]\r\n[p1]\r\ndescription1=mine\r\n");
    _QM_PROJECT data;
    data.players = {{"p1", "mine", "", ""}};
    ASSERT_EQ(ImportProfile(ImportMode::Merge, ProfileKind::Player, At("import.ini"), ProgramFolder(), "Demo",
                            data),
              ImportResult::Merged);
    ASSERT_EQ(data.players.size(), 2u);
    EXPECT_EQ(data.players[0], (_HCONTENT{"p1", "mine", "", ""}));
    EXPECT_EQ(data.players[1].description1, "a=b");

    // Validation runs before any write: row 1 (p2, holding "a=b") fails, the result is Invalid,
    // and both the rows in memory and the file bytes stay as they were.
    RowValidation validation;
    EXPECT_EQ(SaveProfileRows(ProfileKind::Player, ProgramFolder(), "Demo", data,
                              RowsOf(ProfileKind::Player, data), {"", "", ""}, validation),
              SaveRowsResult::Invalid);
    EXPECT_EQ(validation.failedRows, std::vector<std::size_t>{1});
    EXPECT_EQ(data.players.size(), 2u);
    EXPECT_EQ(ReadBytes(path), "[summary]\r\n[p1]\r\ndescription1=mine\r\n");
}

}  // namespace
