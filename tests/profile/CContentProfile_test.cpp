/*
 * Tests the content profile round trip and its list helpers. WriteProfile must produce an exact CR
 * LF layout: a content_summary section, then one section per entry in list order. Reading the same
 * file back must give the same entries and summary. The helpers are checked for filtering by
 * agent, collecting distinct agents onto an existing list, and merging entries from another file
 * by content id.
 */
#include "profile/CContentProfile.h"

#include <gtest/gtest.h>

#include "TempFolder.h"

namespace {

class ContentProfileTest : public TempFolder {};

// Expected bytes for kEntries with the summary {"Demo", 1, 1, "Campaign"}. A duration of 0 is
// still written as a number, and an empty description is written as a bare "description1=" line.
const std::string kContents =
    "[content_summary]\r\nproject=Demo\r\nversion=1\r\ndescription_count=1\r\ndescription1=Campaign\r\n"
    "[C-100]\r\nagent=Acme\r\nname=spring.mp4\r\nduration=30\r\ndescription1=Spring\r\n"
    "[C-200]\r\nagent=Bolt\r\nname=bolt.jpg\r\nduration=0\r\ndescription1=\r\n"
    "[C-300]\r\nagent=Acme\r\nname=summer.mp4\r\nduration=86400\r\ndescription1=Summer\r\n";

const std::vector<_CCONTENT> kEntries = {{"C-100", "Acme", "spring.mp4", 30, "Spring"},
                                         {"C-200", "Bolt", "bolt.jpg", 0, ""},
                                         {"C-300", "Acme", "summer.mp4", 86400, "Summer"}};

TEST_F(ContentProfileTest, WritesAndReadsTheExactLayout) {
    CContentProfile profile;
    // The last two summary fields are passed as "unused" but never reach the file, because
    // description_count is 1. Reading the summary back therefore gives an empty description2.
    ASSERT_TRUE(profile.WriteProfile(At("content_profile.ini"),
                                     {"Demo", 1, 1, "Campaign", "unused", "unused"}, kEntries));
    EXPECT_EQ(ReadBytes(At("content_profile.ini")), kContents);

    std::vector<_CCONTENT> read;
    profile.ReadEntries(At("content_profile.ini"), read);
    EXPECT_EQ(read, kEntries);
    ProfileSummary summary;
    profile.ReadSummary(At("content_profile.ini"), summary);
    EXPECT_EQ(summary.project, "Demo");
    EXPECT_EQ(summary.description_count, 1);
    EXPECT_EQ(summary.description1, "Campaign");
    EXPECT_EQ(summary.description2, "");
}

TEST_F(ContentProfileTest, AgentsAndMerge) {
    CContentProfile profile;
    std::vector<_CCONTENT> acme;
    profile.FilterByAgent(kEntries, "Acme", acme);
    ASSERT_EQ(acme.size(), 2u);
    EXPECT_EQ(acme[1].content_id, "C-300");
    profile.FilterByAgent(kEntries, "acme", acme);
    EXPECT_EQ(acme.size(), 2u) << "agents are compared exactly";

    std::vector<std::string> agents = {"Bolt"};
    // The list already holds "Bolt". DistinctAgents appends only agents not yet present, so "Acme"
    // is added once even though two entries carry it.
    profile.DistinctAgents(kEntries, agents);
    EXPECT_EQ(agents, (std::vector<std::string>{"Bolt", "Acme"}));

    // The import repeats key C-100 with agent Dup. The expected list shows that only the first
    // section of a key is taken. C-200 is skipped because the list already holds that id, and new
    // entries are appended after the existing ones in file order.
    WriteBytes(At("import.ini"), kContents + "[C-100]\r\nagent=Dup\r\n");
    std::vector<_CCONTENT> list = {{"C-200", "mine", "mine.png", 5, "mine"}};
    profile.MergeEntries(At("import.ini"), list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], (_CCONTENT{"C-200", "mine", "mine.png", 5, "mine"}));
    EXPECT_EQ(list[1], kEntries[0]) << "the first of two equal keys is merged";
    EXPECT_EQ(list[2], kEntries[2]);
}

}  // namespace
