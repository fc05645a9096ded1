// The project page's rules that need no display: tree kinds, the read-only views, the project dialog's
// checks and the unsaved-edits guard.
#include <gtest/gtest.h>

#include "desktop/ProjectForm.h"
#include "desktop/ProjectViews.h"
#include "desktop/QuillmarkTexts.h"
#include "desktop/UnsavedChanges.h"
#include "profile/ProfilePaths.h"
#include "tests/desktop/ScriptedPrompts.h"
#include "tests/profile/Limits.h"
#include "tests/support/TestFolder.h"

namespace fs = std::filesystem;

// With false as the first argument the kind is Root whatever the count. With true, a count of 2
// gives Project and a count of 0 gives Profile.
TEST(ProjectViews, TreeKindsAndRows) {
    EXPECT_EQ(KindOfTreeItem(false, 0), TreeKind::Root) << "the root with no projects";
    EXPECT_EQ(KindOfTreeItem(false, 3), TreeKind::Root);
    EXPECT_EQ(KindOfTreeItem(true, 2), TreeKind::Project);
    EXPECT_EQ(KindOfTreeItem(true, 0), TreeKind::Profile);

    std::vector<_PROJECT_INFO> projects = {{"Demo", "/srv/a", 15}, {"Two", "/srv/b", 60}};
    // Each project gives three rows: its name, its working folder indented by six spaces, and a
    // one-space separator, which also follows the last project.
    EXPECT_EQ(OverviewRows(projects), (std::vector<std::string>{"Demo", "      Working Folder: /srv/a", " ",
                                                                "Two", "      Working Folder: /srv/b", " "}));
    _QM_PROJECT data;
    data.players.resize(2);
    data.contents.resize(5);
    // Only the sizes of players and contents are read; the status period comes from the project,
    // 60 here.
    EXPECT_EQ(InformationRows(projects[1], data),
              (std::vector<std::string>{"Project:", "      Project name: Two", "      Working Folder: /srv/b",
                                        "      Status Period: 60", " ",
                                        "Player Profile:", "      Number of players: 2", " ",
                                        "Content Profile:", "      Number of contents: 5"}));
}

class ProjectFormTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each test gets a fresh folder, sets XDG_DATA_HOME inside it and loads the lists from a
        // main profile under it. TearDown deletes the folder.
        m_Home = test_support::FreshTestFolder("quillmark-form");
        ::setenv("XDG_DATA_HOME", (m_Home / "data").c_str(), 1);
        m_pLists = std::make_unique<CProjectLists>(MainProfilePath(m_Home.string()));
        m_pLists->Load();
    }
    void TearDown() override { fs::remove_all(m_Home); }

    fs::path m_Home;
    std::unique_ptr<CProjectLists> m_pLists;
};

TEST_F(ProjectFormTest, ChecksInOrderThenCreates) {
    // An empty first argument submits a new project. Demo is created first so that the name checks
    // have a name to collide with.
    ASSERT_TRUE(SubmitProjectForm(*m_pLists, "", "Demo", "/srv/demo").Done());
    using Field = ProjectFormResult::Field;
    struct Case {
        std::string name, folder;
        const char* message;
        Field focus;
    };
    // The cases show the order of the checks: an empty name is reported before an empty folder,
    // and spaces at either end are reported even when the folder is empty. "main_profile" is
    // refused as an existing name although no project has that name.
    const Case cases[] = {
        {"", "", qmtext::kEnterProjectName, Field::Name},
        {" Demo", "", qmtext::kProjectNameSpaces, Field::Name},
        {"Demo ", "/srv", qmtext::kProjectNameSpaces, Field::Name},
        {"Other", "", qmtext::kEnterWorkingFolder, Field::Folder},
        {"a/b", "/srv", qmtext::kProjectNameNotAFolder, Field::Name},
        {"..", "/srv", qmtext::kProjectNameNotAFolder, Field::Name},
        {std::string(128, 'e') + std::string(64, 'x') + "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9" +
             std::string(56, 'y'),
         "/srv", qmtext::kProjectNameNotAFolder, Field::Name},  // 252 characters, 256 bytes
        {"Demo", "/srv", qmtext::kProjectNameExists, Field::Name},
        {"main_profile", "/srv", qmtext::kProjectNameExists, Field::Name},
    };
    for (const Case& c : cases) {
        ProjectFormResult result = SubmitProjectForm(*m_pLists, "", c.name, c.folder);
        EXPECT_EQ(result.message, c.message) << c.name;
        EXPECT_EQ(result.focus, c.focus) << c.name;
    }
    // The refused submissions leave the single project with its default status period of 15.
    ASSERT_EQ(m_pLists->Projects().size(), 1u) << "no refused input changed anything";
    EXPECT_EQ(m_pLists->Projects()[0], (_PROJECT_INFO{"Demo", "/srv/demo", 15}));
    // 255 one-byte characters pass while the 256-byte name above is refused, so the length limit
    // counts bytes, not characters.
    EXPECT_TRUE(SubmitProjectForm(*m_pLists, "", std::string(255, 'n'), "/srv").Done()) << "255 bytes fit";
}

// Renaming Demo keeps its status period of 90 and its first place in the list, also after a reread
// from disk, and creates the project folder under the new name. Submitting a project's own name
// again is accepted.
TEST_F(ProjectFormTest, EditKeepsTheStatusPeriodAndRefusesAnotherProjectsName) {
    ASSERT_TRUE(SubmitProjectForm(*m_pLists, "", "Demo", "/srv/demo").Done());
    ASSERT_TRUE(SubmitProjectForm(*m_pLists, "", "Other", "/srv/other").Done());
    ASSERT_TRUE(m_pLists->SetStatusPeriod("Demo", 90));

    // Editing Demo to the name Other collides with the other project.
    EXPECT_EQ(SubmitProjectForm(*m_pLists, "Demo", "Other", "/srv/x").message, qmtext::kProjectNameExists);
    ASSERT_TRUE(SubmitProjectForm(*m_pLists, "Demo", "Renamed", "/srv/new").Done());
    CProjectLists reread(MainProfilePath(m_Home.string()));
    reread.Load();
    EXPECT_EQ(reread.Projects(),
              (std::vector<_PROJECT_INFO>{{"Renamed", "/srv/new", 90}, {"Other", "/srv/other", 15}}));
    EXPECT_TRUE(fs::is_directory(m_Home / "project" / "Renamed"));
    ASSERT_TRUE(SubmitProjectForm(*m_pLists, "Renamed", "Renamed", "/srv/same").Done());
    EXPECT_EQ(m_pLists->Projects()[0], (_PROJECT_INFO{"Renamed", "/srv/same", 90}));
}

TEST_F(ProjectFormTest, UnwritableMainProfileChangesNothing) {
    ASSERT_TRUE(SubmitProjectForm(*m_pLists, "", "Demo", "/srv/demo").Done());
    std::string before = test_support::ReadFileBytes(MainProfilePath(m_Home.string()));
    {
        // While fullDisk is in scope, both creating and renaming fail with kSaveFailed. Afterwards
        // the lists and the bytes of the main profile are as they were before.
        FileSizeLimit fullDisk(16);
        EXPECT_EQ(SubmitProjectForm(*m_pLists, "", "New", "/srv").message, qmtext::kSaveFailed);
        EXPECT_EQ(SubmitProjectForm(*m_pLists, "Demo", "Renamed", "/srv").message, qmtext::kSaveFailed);
    }
    EXPECT_EQ(m_pLists->Projects(), (std::vector<_PROJECT_INFO>{{"Demo", "/srv/demo", 15}}));
    EXPECT_EQ(test_support::ReadFileBytes(MainProfilePath(m_Home.string())), before);
}

// MayLeaveEdits asks only when modified. Yes calls the save once and goes on only if it returns
// true; No calls the discard once and goes on; Cancel calls neither and stays.
TEST(UnsavedChanges, EveryAnswer) {
    struct Case {
        bool modified;
        Prompts::Answer answer;
        bool saves;
        bool goesOn;
        int saveCalls, discardCalls;
    };
    using A = Prompts::Answer;
    const Case cases[] = {
        {false, A::Yes, true, true, 0, 0},  // nothing to ask
        {true, A::Yes, true, true, 1, 0},  {true, A::Yes, false, false, 1, 0},
        {true, A::No, true, true, 0, 1},   {true, A::Cancel, true, false, 0, 0},
    };
    for (const Case& c : cases) {
        ScriptedPrompts prompts;
        // An answer is queued only when a prompt is expected; the last check confirms that no
        // prompt is shown when nothing was modified.
        if (c.modified)
            prompts.answers.push_back(c.answer);
        int saves = 0, discards = 0;
        bool goesOn = MayLeaveEdits(
            c.modified, prompts,
            [&] {
                ++saves;
                return c.saves;
            },
            [&] { ++discards; });
        EXPECT_EQ(goesOn, c.goesOn) << static_cast<int>(c.answer) << " " << c.saves;
        EXPECT_EQ(saves, c.saveCalls);
        EXPECT_EQ(discards, c.discardCalls);
        EXPECT_EQ(prompts.shown, c.modified ? QStringList{qmtext::kAskSave} : QStringList{});
    }
}
