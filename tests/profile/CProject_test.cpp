/*
 * Tests CProject, which edits the main profile: a main_profile section holding the version, then
 * one section per project with log_rec_path and content_expire. It also manages each project's
 * folder under Home()/project, moving deleted folders to a trash with a .trashinfo record. Renames
 * and deletes leave a backup of the previous file, while an edit that keeps the name does not.
 * Invalid or taken names are refused before anything changes, and a failed rewrite restores the
 * main profile and moves renamed folders back.
 */
#include "profile/CProject.h"

#include <gtest/gtest.h>

#include "Limits.h"
#include "TempFolder.h"
#include "profile/CIni_New.h"
#include "profile/ProfilePaths.h"

namespace {

class ProjectTest : public TempFolder {
  protected:
    void SetUp() override {
        TempFolder::SetUp();
        // The main profile path is taken from the fixture's program folder after the base set-up
        // has run.
        m_Main = MainProfilePath(ProgramFolder());
    }
    std::string Folder(const std::string& name) const { return Home() + "/project/" + name; }
    // Deleted folders land under data/Trash/files inside the temporary root.
    std::string Trash(const std::string& name) const { return At("data/Trash/files/" + name); }
    // Lists project names in the order the main profile holds them.
    std::vector<std::string> Names() const {
        std::vector<_PROJECT_INFO> projects;
        m_Project.ReadProjects(m_Main, projects);
        std::vector<std::string> names;
        for (const auto& p : projects)
            names.push_back(p.name);
        return names;
    }

    CProject m_Project;
    std::string m_Main;
};

const std::string kThreeProjects =
    "[main_profile]\r\nversion=3\r\n[a]\r\nlog_rec_path=/logs/a\r\ncontent_expire=15\r\n"
    "[b]\r\nlog_rec_path=/logs/b\r\ncontent_expire=30\r\n[c]\r\nlog_rec_path=/logs/"
    "c\r\ncontent_expire=45\r\n";

TEST_F(ProjectTest, MissingMainProfileThenAddThenDelete) {
    EXPECT_EQ(m_Main, Home() + "/main_profile.ini");
    // Counting projects in a missing main profile returns 0 and creates the file.
    EXPECT_EQ(m_Project.CountProjects(m_Main), 0);
    EXPECT_TRUE(fs::exists(m_Main)) << "reading creates the missing main profile";

    // Adding to a file without a main_profile section writes only the project's section. Deleting
    // the project then leaves a main_profile section with version 0.
    ASSERT_EQ(m_Project.AddProject(m_Main, {"Demo", "/srv/pexwell", 15}), ProjectResult::Ok);
    EXPECT_EQ(ReadBytes(m_Main), "[Demo]\r\nlog_rec_path=/srv/pexwell\r\ncontent_expire=15\r\n");
    EXPECT_TRUE(fs::is_directory(Folder("Demo")));
    WriteBytes(Folder("Demo") + "/client_profile.ini", "[summary]\r\n");

    ASSERT_TRUE(m_Project.DeleteProject(m_Main, "Demo"));
    EXPECT_EQ(ReadBytes(m_Main), "[main_profile]\r\nversion=0\r\n");
    // The backup holds the file as it was before the delete.
    EXPECT_EQ(ReadBytes(BackupPath(m_Main)), "[Demo]\r\nlog_rec_path=/srv/pexwell\r\ncontent_expire=15\r\n");
    EXPECT_FALSE(fs::exists(Folder("Demo")));
    EXPECT_EQ(ReadBytes(Trash("Demo") + "/client_profile.ini"), "[summary]\r\n")
        << "the folder went to the trash";
    // The trash record follows the freedesktop.org trash layout, with the original Path and a
    // DeletionDate.
    std::string info = ReadBytes(At("data/Trash/info/Demo.trashinfo"));
    EXPECT_NE(info.find("[Trash Info]\nPath=" + Folder("Demo") + "\nDeletionDate="), std::string::npos)
        << info;
}

TEST_F(ProjectTest, LookUps) {
    WriteBytes(m_Main, kThreeProjects);
    _PROJECT_INFO project{"untouched", "", 0};
    EXPECT_FALSE(m_Project.GetProject(m_Main, "B", project)) << "names are compared exactly";
    EXPECT_EQ(project.name, "untouched");
    ASSERT_TRUE(m_Project.GetProject(m_Main, "b", project));
    EXPECT_EQ(project, (_PROJECT_INFO{"b", "/logs/b", 30}));
    EXPECT_EQ(m_Project.IndexOfProject(m_Main, "c"), 2);
    // main_profile is not a project, and the index of c is 2, so indices count projects only.
    EXPECT_EQ(m_Project.IndexOfProject(m_Main, "main_profile"), -1);
    EXPECT_EQ(m_Project.ProjectExists(m_Main, "a"), 1);
    EXPECT_EQ(m_Project.ProjectExists(m_Main, "z"), 0);
    EXPECT_EQ(m_Project.CountProjects(m_Main), 3);
    ASSERT_TRUE(m_Project.SetStatusPeriod(m_Main, "b", 10080));
    ASSERT_TRUE(m_Project.GetProject(m_Main, "b", project));
    EXPECT_EQ(project.content_expire, 10080);

    WriteBytes(m_Main, "[bare]\r\n");
    ASSERT_TRUE(m_Project.GetProject(m_Main, "bare", project));
    // A section without keys gives an empty path and content_expire 15.
    EXPECT_EQ(project, (_PROJECT_INFO{"bare", "", 15})) << "a section without keys";
}

TEST_F(ProjectTest, DeleteDropsEverySectionOfTheName) {
    WriteBytes(m_Main, kThreeProjects + "[a]\r\nlog_rec_path=/again\r\ncontent_expire=1\r\n");
    // Both [a] sections are removed, and the rest of the file, the version included, is kept.
    ASSERT_TRUE(m_Project.DeleteProject(m_Main, "a"));
    EXPECT_EQ(ReadBytes(m_Main),
              "[main_profile]\r\nversion=3\r\n[b]\r\nlog_rec_path=/logs/b\r\ncontent_expire=30\r\n"
              "[c]\r\nlog_rec_path=/logs/c\r\ncontent_expire=45\r\n");
}

TEST_F(ProjectTest, RenameKeepsPositionAndMovesProfiles) {
    WriteBytes(m_Main, kThreeProjects);
    WriteBytes(Folder("b") + "/client_profile.ini", "[summary]\r\n[host1]\r\n");
    // The renamed section keeps its position, and content_expire becomes 15 as given. The old file
    // goes to the backup, and b's folder with its client profile moves to x.
    ASSERT_EQ(m_Project.ModifyProject(m_Main, "b", {"x", "/logs/x", 15}), ProjectResult::Ok);
    EXPECT_EQ(ReadBytes(m_Main),
              "[main_profile]\r\nversion=3\r\n[a]\r\nlog_rec_path=/logs/a\r\ncontent_expire=15\r\n"
              "[x]\r\nlog_rec_path=/logs/x\r\ncontent_expire=15\r\n"
              "[c]\r\nlog_rec_path=/logs/c\r\ncontent_expire=45\r\n");
    EXPECT_EQ(ReadBytes(BackupPath(m_Main)), kThreeProjects);
    EXPECT_EQ(ReadBytes(Folder("x") + "/client_profile.ini"), "[summary]\r\n[host1]\r\n");
    EXPECT_FALSE(fs::exists(Folder("b")));
}

TEST_F(ProjectTest, RenameToAnotherProjectsNameIsRefused) {
    WriteBytes(m_Main, kThreeProjects);
    fs::create_directories(Folder("b"));
    // "main_profile" counts as a taken name, and "../escape" is not a valid folder name. Each
    // refusal leaves the file, the absent backup and b's folder unchanged.
    for (const char* taken : {"a", "main_profile"}) {
        EXPECT_EQ(m_Project.ModifyProject(m_Main, "b", {taken, "/logs/b", 15}), ProjectResult::NameExists)
            << taken;
    }
    EXPECT_EQ(m_Project.ModifyProject(m_Main, "b", {"../escape", "/logs/b", 15}), ProjectResult::InvalidName);
    EXPECT_EQ(ReadBytes(m_Main), kThreeProjects);
    EXPECT_FALSE(fs::exists(BackupPath(m_Main)));
    EXPECT_TRUE(fs::is_directory(Folder("b")));
}

TEST_F(ProjectTest, SameNameEditChangesOnlyItsSection) {
    WriteBytes(m_Main, kThreeProjects);
    // A same-name edit rewrites only the b section and makes no backup.
    ASSERT_EQ(m_Project.ModifyProject(m_Main, "b", {"b", "/new", 15}), ProjectResult::Ok);
    EXPECT_EQ(ReadBytes(m_Main),
              "[main_profile]\r\nversion=3\r\n[a]\r\nlog_rec_path=/logs/a\r\ncontent_expire=15\r\n"
              "[b]\r\nlog_rec_path=/new\r\ncontent_expire=15\r\n"
              "[c]\r\nlog_rec_path=/logs/c\r\ncontent_expire=45\r\n");
    EXPECT_FALSE(fs::exists(BackupPath(m_Main))) << "an edit in place makes no backup";
}

TEST_F(ProjectTest, FailedRewriteRestoresTheMainProfile) {
    WriteBytes(m_Main, kThreeProjects);
    fs::create_directories(Folder("a"));
    fs::create_directories(Folder("b"));
    {
        // The 16-byte limit makes every rewrite fail. Each call reports failure, the main profile
        // ends up byte for byte as before, and the folder renamed by ModifyProject is moved back.
        FileSizeLimit fullDisk(16);
        EXPECT_FALSE(m_Project.DeleteProject(m_Main, "a"));
        EXPECT_EQ(m_Project.ModifyProject(m_Main, "b", {"x", "/logs/x", 15}), ProjectResult::WriteFailed);
        EXPECT_FALSE(m_Project.DeleteAllProjects(m_Main));
        EXPECT_EQ(m_Project.AddProject(m_Main, {"new", "/n", 15}), ProjectResult::WriteFailed);
        EXPECT_FALSE(m_Project.SetStatusPeriod(m_Main, "a", 60));
    }
    EXPECT_EQ(ReadBytes(m_Main), kThreeProjects);
    EXPECT_TRUE(fs::is_directory(Folder("a"))) << "the folder stays while the project is listed";
    EXPECT_TRUE(fs::is_directory(Folder("b"))) << "the renamed folder moved back";
    EXPECT_FALSE(fs::exists(Folder("x")));
}

TEST_F(ProjectTest, DeleteAllKeepsOnlyTheVersion) {
    WriteBytes(m_Main, "\xEF\xBB\xBF" + kThreeProjects);  // the mark must not hide the version
    for (const char* name : {"a", "b", "orphan"})
        fs::create_directories(Folder(name));
    ASSERT_TRUE(m_Project.DeleteAllProjects(m_Main));
    // The version survives but the mark is gone. Every folder under project, even the unlisted
    // "orphan", goes to the trash.
    EXPECT_EQ(ReadBytes(m_Main), "[main_profile]\r\nversion=3\r\n");
    EXPECT_TRUE(fs::is_empty(Home() + "/project"));
    for (const char* name : {"a", "b", "orphan"})
        EXPECT_TRUE(fs::is_directory(Trash(name))) << name;
}

TEST_F(ProjectTest, NamesThatAreNoFolderNeverReachAPath) {
    // Names with path parts, and the empty name, are invalid. "main_profile" is refused as taken,
    // and no project is added.
    EXPECT_EQ(m_Project.AddProject(m_Main, {"../../outside", "/w", 15}), ProjectResult::InvalidName);
    EXPECT_EQ(m_Project.AddProject(m_Main, {"", "/w", 15}), ProjectResult::InvalidName);
    EXPECT_EQ(m_Project.AddProject(m_Main, {"main_profile", "/w", 15}), ProjectResult::NameExists);
    EXPECT_EQ(Names(), std::vector<std::string>{});

    // A hand-edited main profile naming a folder outside "project/": deleting it touches no folder.
    fs::create_directories(Home() + "/keep");
    WriteBytes(m_Main, "[main_profile]\r\nversion=1\r\n[..]\r\nlog_rec_path=/w\r\ncontent_expire=15\r\n");
    // The ".." section is removed from the file while the keep folder outside "project/" stays in
    // place.
    ASSERT_TRUE(m_Project.DeleteProject(m_Main, ".."));
    EXPECT_TRUE(fs::is_directory(Home() + "/keep"));
    EXPECT_EQ(ReadBytes(m_Main), "[main_profile]\r\nversion=1\r\n");
}

}  // namespace
