/*
 * Tests CProjectLists, which holds the project list from the main profile alongside per-project
 * data in a second list of the same length and order. Load reads each project's client and content
 * profiles and creates missing ones empty. Create, Modify, SetStatusPeriod, Delete and DeleteAll
 * keep both lists and the files in step, and a reload reflects the changes.
 */
#include "profile/CProjectLists.h"

#include <gtest/gtest.h>

#include "Limits.h"
#include "TempFolder.h"
#include "profile/ProfilePaths.h"

namespace {

class ProjectListsTest : public TempFolder {
  protected:
    // The main profile path is derived from the fixture's program folder.
    std::string Main() const { return MainProfilePath(ProgramFolder()); }
};

TEST_F(ProjectListsTest, StartUpLoadsEveryProjectsProfiles) {
    WriteBytes(Main(),
               "[main_profile]\r\nversion=2\r\n[north]\r\nlog_rec_path=/n\r\ncontent_expire=15\r\n"
               "[south]\r\nlog_rec_path=/s\r\ncontent_expire=20\r\n");
    WriteBytes(Home() + "/project/north/client_profile.ini", "[summary]\r\n[n1]\r\n[n2]\r\n");
    WriteBytes(Home() + "/project/north/content_profile.ini", "[content_summary]\r\n[c1]\r\nduration=9\r\n");
    CProjectLists lists(Main());
    // The players count of 2 shows that the summary section of north's client profile is not
    // counted as a player. The content entry c1 reads duration 9.
    lists.Load();
    ASSERT_EQ(lists.Projects().size(), 2u);
    ASSERT_EQ(lists.Data().size(), 2u);
    EXPECT_EQ(lists.Projects()[1], (_PROJECT_INFO{"south", "/s", 20}));
    EXPECT_EQ(lists.Data()[0].players.size(), 2u);
    EXPECT_EQ(lists.Data()[0].contents[0].duration, 9);
    EXPECT_TRUE(lists.Data()[1].players.empty());
    EXPECT_TRUE(fs::exists(Home() + "/project/south/client_profile.ini"))
        << "missing profiles are created empty";
    EXPECT_TRUE(fs::exists(Home() + "/project/south/content_profile.ini"));
    EXPECT_EQ(lists.DataOf("south"), &lists.Data()[1]);
    // DataOf compares names exactly and returns nullptr when no project matches.
    EXPECT_EQ(lists.DataOf("South"), nullptr);
}

TEST_F(ProjectListsTest, CreateEditDeleteKeepListsAndFilesTogether) {
    CProjectLists lists(Main());
    lists.Load();
    EXPECT_TRUE(lists.Projects().empty());
    // A created project gets content_expire 15.
    ASSERT_EQ(lists.Create("a", "/wa"), ProjectResult::Ok);
    ASSERT_EQ(lists.Create("b", "/wb"), ProjectResult::Ok);
    EXPECT_EQ(lists.Create("b", "/other"), ProjectResult::NameExists);
    EXPECT_EQ(lists.Projects().size(), 2u);
    EXPECT_EQ(lists.Projects()[0], (_PROJECT_INFO{"a", "/wa", 15}));
    // A player added only in memory checks that Modify keeps it with the renamed project.
    lists.DataOf("a")->players.push_back({"host", "", "", ""});

    // Renaming to a name another project already has is refused.
    EXPECT_EQ(lists.Modify("a", {"b", "/wa", 15}), ProjectResult::NameExists);
    ASSERT_EQ(lists.Modify("a", {"c", "/wc", 15}), ProjectResult::Ok);
    EXPECT_EQ(lists.Projects()[0], (_PROJECT_INFO{"c", "/wc", 15}));
    EXPECT_EQ(lists.DataOf("c")->players.size(), 1u) << "the data stays at its position";
    ASSERT_TRUE(lists.SetStatusPeriod("c", 120));
    EXPECT_EQ(lists.Projects()[0].content_expire, 120);

    {
        // The 8-byte limit makes rewriting the main profile fail. Delete then returns false and
        // the project stays at index 0.
        FileSizeLimit fullDisk(8);
        EXPECT_FALSE(lists.Delete("c"));
    }
    EXPECT_EQ(lists.IndexOf("c"), 0) << "a failed delete keeps the project";
    ASSERT_TRUE(lists.Delete("c"));
    EXPECT_EQ(lists.IndexOf("c"), -1);
    EXPECT_EQ(lists.Data().size(), 1u);
    ASSERT_TRUE(lists.DeleteAll());
    EXPECT_TRUE(lists.Projects().empty());
    EXPECT_TRUE(lists.Data().empty());

    // A fresh instance reloads from disk, which shows that DeleteAll was written to the main
    // profile.
    CProjectLists reloaded(Main());
    reloaded.Load();
    EXPECT_TRUE(reloaded.Projects().empty());
}

}  // namespace
