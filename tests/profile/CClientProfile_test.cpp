/*
 * Checks the client profile store, an INI file with CRLF line ends. Its lowercase [summary]
 * section holds project, version, description_count and the description labels, and each following
 * section, named by host name, holds three description values. CClientProfile writes and reads
 * that file and also edits in-memory entry lists by adding, inserting, finding, updating,
 * removing, merging and reloading. The tests use TempFolder's At, ReadBytes and WriteBytes for
 * paths under a temporary folder.
 */
#include "profile/CClientProfile.h"

#include <gtest/gtest.h>

#include <random>

#include "Limits.h"
#include "TempFolder.h"

namespace {

class ClientProfileTest : public TempFolder {};

// The section named Summary differs from summary only in case, so it is an ordinary entry and not
// a second summary.
const std::string kPlayers =
    "[summary]\r\nproject=\r\nversion=1\r\ndescription_count=3\r\ndescription1=City\r\ndescription2=Floor\r\n"
    "description3=Note\r\n[player-01]\r\ndescription1=Oslo\r\ndescription2=2\r\ndescription3=\r\n"
    "[Summary]\r\ndescription1=a player\r\ndescription2=\r\ndescription3=\r\n";

TEST_F(ClientProfileTest, WritesTheExactLayout) {
    CClientProfile profile;
    ProfileSummary summary{"", 1, 3, "City", "Floor", "Note"};
    std::vector<_HCONTENT> players = {{"player-01", "Oslo", "2", ""}, {"Summary", "a player", "", ""}};
    // The write creates the missing p folder and must produce exactly the expected bytes.
    ASSERT_TRUE(profile.WriteProfile(At("p/client_profile.ini"), summary, players));
    EXPECT_EQ(ReadBytes(At("p/client_profile.ini")), kPlayers);
}

TEST_F(ClientProfileTest, ReadsSummaryAndEntries) {
    // A trailing section with no values still reads back as an entry with empty descriptions.
    WriteBytes(At("c.ini"), kPlayers + "[bare]\r\n");
    CClientProfile profile;
    ProfileSummary summary;
    profile.ReadSummary(At("c.ini"), summary);
    EXPECT_EQ(summary.version, 1);
    EXPECT_EQ(summary.description_count, 3);
    EXPECT_EQ(summary.description2, "Floor");
    std::vector<_HCONTENT> players;
    profile.ReadEntries(At("c.ini"), players);
    ASSERT_EQ(players.size(), 3u);
    EXPECT_EQ(players[1], (_HCONTENT{"Summary", "a player", "", ""})) << "only \"summary\" is the summary";
    EXPECT_EQ(players[2], (_HCONTENT{"bare", "", "", ""}));

    EXPECT_EQ(profile.EntryExists(At("c.ini"), "player-01"), 1);
    // Section names match case-sensitively, so the upper-case key is not found.
    EXPECT_EQ(profile.EntryExists(At("c.ini"), "PLAYER-01"), 0);
    _HCONTENT entry{"untouched", "", "", ""};
    EXPECT_FALSE(profile.GetEntry(At("c.ini"), "summary", entry));
    // A failed lookup leaves the caller's entry unchanged, and the summary section never counts as
    // an entry.
    EXPECT_EQ(entry.hostname, "untouched");
    ASSERT_TRUE(profile.GetEntry(At("c.ini"), "player-01", entry));
    EXPECT_EQ(entry.description1, "Oslo");

    profile.ReadEntries(At("missing/client_profile.ini"), players);
    // Reading a missing profile creates it empty and leaves the list with its three entries.
    EXPECT_EQ(players.size(), 3u);
    EXPECT_TRUE(fs::exists(At("missing/client_profile.ini"))) << "a missing profile is created empty";
}

TEST_F(ClientProfileTest, ListOperations) {
    CClientProfile profile;
    std::vector<_HCONTENT> list;
    profile.AddEntry(list, {"a", "1", "", ""});
    profile.AddEntry(list, {"b", "2", "", ""});
    // InsertEntry places the entry after the given index, and an index past the end or -1 appends
    // it. Trace: a,b becomes a,after-a,b after index 0; index 7 appends end; -1 appends the
    // duplicate b, giving a,after-a,b,end,b.
    profile.InsertEntry(list, 0, {"after-a", "", "", ""});
    profile.InsertEntry(list, 7, {"end", "", "", ""});
    profile.InsertEntry(list, -1, {"b", "dup", "", ""});
    auto keys = [&] {
        std::string out;
        for (const auto& e : list)
            out += e.hostname + ",";
        return out;
    };
    EXPECT_EQ(keys(), "a,after-a,b,end,b,");
    // Lookup returns the first match, index 2, and is case-sensitive.
    EXPECT_EQ(profile.IndexOfEntry(list, "b"), 2);
    EXPECT_EQ(profile.IndexOfEntry(list, "B"), -1);
    profile.UpdateEntry(list, "b", {"B", "new", "x", "y"});
    EXPECT_EQ(keys(), "a,after-a,B,end,B,") << "every entry with the key is updated, key included";
    // RemoveEntry drops only the first B, leaving the later one in place.
    EXPECT_TRUE(profile.RemoveEntry(list, "B"));
    EXPECT_FALSE(profile.RemoveEntry(list, "zz"));
    EXPECT_EQ(keys(), "a,after-a,end,B,");
    EXPECT_EQ(profile.CountEntries(list), 4);
    profile.RemoveAllEntries(list);
    EXPECT_EQ(profile.CountEntries(list), 0);
}

TEST_F(ClientProfileTest, MergeKeepsPresentEntriesAndReloadReplaces) {
    WriteBytes(At("import.ini"), kPlayers);
    CClientProfile profile;
    std::vector<_HCONTENT> list = {{"player-01", "kept", "kept", "kept"}};
    // Merging appends the file's entries whose host names are absent and keeps the present ones as
    // they are, so only Summary is added; reloading then replaces the list with the file's values.
    profile.MergeEntries(At("import.ini"), list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], (_HCONTENT{"player-01", "kept", "kept", "kept"}));
    EXPECT_EQ(list[1].hostname, "Summary");
    profile.ReloadEntries(At("import.ini"), list);
    EXPECT_EQ(list[0].description1, "Oslo");
}

TEST_F(ClientProfileTest, FailedWriteIsReportedAndKeepsTheFile) {
    WriteBytes(At("c.ini"), kPlayers);
    CClientProfile profile;
    std::vector<_HCONTENT> many(50, {"host", "description", "", ""});
    // fullDisk is built with the current file's length, and the fifty-entry profile is longer, so
    // the write must be reported as failed and leave the old bytes in place.
    FileSizeLimit fullDisk(kPlayers.size());
    EXPECT_FALSE(profile.WriteProfile(At("c.ini"), {}, many));
    EXPECT_EQ(ReadBytes(At("c.ini")), kPlayers);
}

// Entries of random texts (without "[", "]", "=" and line ends) are read back exactly as written.
TEST_F(ClientProfileTest, RoundTripOfRandomEntries) {
    // A fixed seed makes every run generate the same texts, so a failure can be reproduced.
    std::mt19937 random(4242);
    const std::vector<std::string> alphabet = {"a",
                                               "Q",
                                               "7",
                                               " ",
                                               "\t",
                                               ";",
                                               "-",
                                               ".",
                                               "'",
                                               "\"",
                                               "\\",
                                               "\xC3\xA9",
                                               "\xC3\x9F",
                                               "\xE2\x82\xAC",
                                               "\xF0\x9F\x93\xBA"};
    auto text = [&](std::size_t minimum) {
        std::string out;
        // Each text has its minimum plus up to nine alphabet elements, so host names, built with a
        // minimum of one, are never empty.
        for (std::size_t i = 0, n = minimum + random() % 10; i < n; ++i)
            out += alphabet[random() % alphabet.size()];
        return out;
    };
    CClientProfile profile;
    for (int round = 0; round < 40; ++round) {
        ProfileSummary summary{text(0), static_cast<int>(random() % 100), 3, text(0), text(0), text(0)};
        std::vector<_HCONTENT> written;
        for (int i = 0, n = static_cast<int>(random() % 8); i < n; ++i) {
            std::string host = text(1);
            // A host named summary would be read back as the summary section rather than as an
            // entry, so it is skipped.
            if (host == "summary")
                continue;
            written.push_back({host, text(0), text(0), text(0)});
        }
        std::string path = At("round/client_profile.ini");
        ASSERT_TRUE(profile.WriteProfile(path, summary, written));
        std::vector<_HCONTENT> read;
        profile.ReadEntries(path, read);
        EXPECT_EQ(read, written);
        ProfileSummary back;
        profile.ReadSummary(path, back);
        EXPECT_EQ(back.project, summary.project);
        EXPECT_EQ(back.version, summary.version);
        EXPECT_EQ(back.description3, summary.description3);
    }
}

}  // namespace
