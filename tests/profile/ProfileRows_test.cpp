/*
 * Tests row validation and saving for both profile kinds. ValidateRows turns ProfileRow lists (key
 * first, then the text cells) into the indexes of failing rows plus messages in a fixed rule
 * order. SaveProfileRows runs that validation and, only if it passes, writes the whole profile
 * file and replaces that kind's rows in _QM_PROJECT. RowsOf converts the project back into rows. A
 * refused save leaves both file and memory unchanged, and a failed write, simulated with a
 * file-size limit, leaves the file as it was.
 */
#include "profile/ProfileRows.h"

#include <gtest/gtest.h>

#include "Limits.h"
#include "TempFolder.h"
#include "profile/CContentProfile.h"
#include "profile/ProfilePaths.h"

namespace {

class ProfileRowsTest : public TempFolder {};

TEST(ValidateRows, MessagesInRuleOrderAndFailingRows) {
    // Keys compare without regard to case, and every row in a duplicate set is listed. A key
    // starting with a space is kept out of the uniqueness check. Messages follow rule order, not
    // row order. Wholly empty rows, even default-constructed ones, are ignored.
    struct Case {
        const char* name;
        ProfileKind kind;
        std::vector<ProfileRow> rows;
        std::vector<std::size_t> failedRows;
        std::vector<std::string> messages;
    } cases[] = {
        {"valid players", ProfileKind::Player, {{"a", "x", "y", "z"}, {"b", "", "", ""}}, {}, {}},
        {"abc and ABC",
         ProfileKind::Player,
         {{"abc", "", "", ""}, {"x", "", "", ""}, {"ABC", "", "", ""}},
         {0, 2},
         {kHostnameMustBeUnique}},
        {"a key starting with a space is not compared",
         ProfileKind::Player,
         {{" a", "", "", ""}, {" a", "", "", ""}},
         {0, 1},
         {kHostnameSpaces}},
        {"every rule, in order",
         ProfileKind::Player,
         {{"Dup ", "", "", ""}, {"dup ", "", "", ""}, {"", "orphan", "", ""}, {"h", "a=b", "", ""}},
         {0, 1, 2, 3},
         {kHostnameMustBeUnique, kInvalidCharacters, kEnterHostname, kHostnameSpaces}},
        {"empty row", ProfileKind::Player, {{"", "", "", ""}, {}}, {}, {}},
        {"brackets", ProfileKind::Player, {{"h[1]", "", "", ""}}, {0}, {kInvalidCharacters}},
        {"durations",
         ProfileKind::Content,
         {{"c1", "", "", "12a", ""},
          {"c2", "", "", "86401", ""},
          {"c3", "", "", "", ""},
          {"c4", "", "", "86400", ""},
          {"c5", "", "", "-1", ""},
          {"c6", "", "", "0", ""}},
         {0, 1, 4},
         {kDurationOutOfRange}},
        {"content messages",
         ProfileKind::Content,
         {{"id", "", "", "1", ""},
          {"ID", "", "", "1", ""},
          {"", "agent", "", "", ""},
          {" id2", "", "", "", "]"}},
         {0, 1, 2, 3},
         {kContentIdMustBeUnique, kInvalidCharacters, kEnterContentId, kContentIdSpaces}},
        {"only the first 255 characters are examined",
         ProfileKind::Player,
         {{"h", std::string(255, 'x') + "=", "", ""}},
         {},
         {}},
    };
    // Durations must be whole numbers from 0 to 86400: "12a", "86401" and "-1" fail, while an
    // empty cell passes. Only the first 255 characters of a cell are checked, so an "=" in
    // position 256 passes.
    for (const Case& c : cases) {
        RowValidation result = ValidateRows(c.kind, c.rows);
        EXPECT_EQ(result.failedRows, c.failedRows) << c.name;
        EXPECT_EQ(result.messages, c.messages) << c.name;
        // Passed() is expected to be true exactly when there are no messages.
        EXPECT_EQ(result.Passed(), c.messages.empty()) << c.name;
    }
}

TEST_F(ProfileRowsTest, SavingWritesRowsWithKeysAndTheSummaryRules) {
    std::string folder = ProgramFolder();
    // The existing file's project value carries over to the saved file, while version is written
    // as 1 whatever it was.
    WriteBytes(ProfileFilePath(folder, "Demo", ProfileKind::Player),
               "[summary]\r\nproject=from file\r\nversion=7\r\n[old]\r\n");
    _QM_PROJECT data;
    data.players = {{"old", "", "", ""}};
    RowValidation validation;
    // The keyless middle row is skipped, so two players remain. p2's 1100-character description is
    // stored and written cut to 1023 characters.
    std::vector<ProfileRow> rows = {
        {"p1", "Oslo", "", "x"}, {"", "", "", ""}, {"p2", std::string(1100, 'd'), "", ""}};
    ASSERT_EQ(SaveProfileRows(ProfileKind::Player, folder, "Demo", data, rows,
                              {"City", "Floor", "Description-3"}, validation),
              SaveRowsResult::Saved);
    EXPECT_TRUE(validation.Passed());
    ASSERT_EQ(data.players.size(), 2u) << "the row without a key is skipped";
    EXPECT_EQ(data.players[1].description1, std::string(1023, 'd'));
    EXPECT_EQ(
        ReadBytes(ProfileFilePath(folder, "Demo", ProfileKind::Player)),
        "[summary]\r\nproject=from file\r\nversion=1\r\ndescription_count=3\r\ndescription1=City\r\n"
        "description2=Floor\r\ndescription3=Description-3\r\n[p1]\r\ndescription1=Oslo\r\ndescription2=\r\n"
        "description3=x\r\n[p2]\r\ndescription1=" +
            std::string(1023, 'd') + "\r\ndescription2=\r\ndescription3=\r\n");

    // No content file exists yet, so the project line is written as the profile name "Demo". The
    // empty duration of c1 is stored and written as 0.
    std::vector<ProfileRow> contents = {{"c1", "Acme", "a.mp4", "", "first"},
                                        {"c2", "Bolt", "b.mp4", "60", ""}};
    ASSERT_EQ(SaveProfileRows(ProfileKind::Content, folder, "Demo", data, contents, {"Campaign"}, validation),
              SaveRowsResult::Saved);
    EXPECT_EQ(data.contents[0].duration, 0) << "an empty duration is saved as 0";
    EXPECT_EQ(
        ReadBytes(ProfileFilePath(folder, "Demo", ProfileKind::Content)),
        "[content_summary]\r\nproject=Demo\r\nversion=1\r\ndescription_count=1\r\ndescription1=Campaign\r\n"
        "[c1]\r\nagent=Acme\r\nname=a.mp4\r\nduration=0\r\ndescription1=first\r\n"
        "[c2]\r\nagent=Bolt\r\nname=b.mp4\r\nduration=60\r\ndescription1=\r\n");
    // RowsOf turns the stored durations back into text, so c1's empty cell now reads "0".
    EXPECT_EQ(
        RowsOf(ProfileKind::Content, data),
        (std::vector<ProfileRow>{{"c1", "Acme", "a.mp4", "0", "first"}, {"c2", "Bolt", "b.mp4", "60", ""}}));
}

TEST_F(ProfileRowsTest, RefusedOrFailedSaves) {
    std::string folder = ProgramFolder();
    std::string path = ProfileFilePath(folder, "Demo", ProfileKind::Content);
    WriteBytes(path, "[content_summary]\r\n");
    _QM_PROJECT data;
    data.contents = {{"keep", "", "", 1, ""}};
    RowValidation validation;
    // "12a" fails the duration rule, so the save is Invalid and only kDurationOutOfRange is
    // reported.
    EXPECT_EQ(SaveProfileRows(ProfileKind::Content, folder, "Demo", data, {{"c", "", "", "12a", ""}}, {""},
                              validation),
              SaveRowsResult::Invalid);
    EXPECT_EQ(validation.messages, std::vector<std::string>{kDurationOutOfRange});
    EXPECT_EQ(data.contents.size(), 1u) << "a refused save changes nothing";
    EXPECT_EQ(ReadBytes(path), "[content_summary]\r\n");

    // Twenty valid content rows make a file much longer than 64 bytes.
    std::vector<ProfileRow> many(20, ProfileRow{});
    for (std::size_t i = 0; i < many.size(); ++i)
        many[i] = {std::to_string(i), "agent", "file", "1", ""};
    // Until the end of the test no file may grow beyond 64 bytes, so the write fails with
    // WriteFailed and the existing file keeps its old bytes.
    FileSizeLimit fullDisk(64);
    EXPECT_EQ(SaveProfileRows(ProfileKind::Content, folder, "Demo", data, many, {""}, validation),
              SaveRowsResult::WriteFailed);
    EXPECT_EQ(ReadBytes(path), "[content_summary]\r\n");
}

}  // namespace
