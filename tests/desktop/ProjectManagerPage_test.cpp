// The project page driven as the operator does: tree clicks, menus, the project dialog, the grid's
// buttons and import, with scripted prompts.
#include "desktop/ProjectManagerPage.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>

#include "desktop/QuillmarkTexts.h"
#include "profile/CClientProfile.h"
#include "profile/CContentProfile.h"
#include "profile/ProfileImport.h"
#include "tests/desktop/QuillmarkTest.h"
#include "tests/profile/Limits.h"

namespace {

// Two projects with their working folders; each `content_expire` is what the overview shows as
// "Status Period" (30 for Demo, 15 for Other).
const char* kStore =
    "[main_profile]\nversion=2\n"
    "[Demo]\nlog_rec_path=/srv/demo\ncontent_expire=30\n"
    "[Other]\nlog_rec_path=/srv/other\ncontent_expire=15\n";
// Three description columns, but only the first has a title ("City"), so the grid shows
// "Description-2" for the second. Host ABC has every description empty, so its row reads "ABC|||".
// p2's "x" in the third column is what the copy and search cases rely on.
const char* kDemoPlayers =
    "[summary]\nproject=\nversion=1\ndescription_count=3\ndescription1=City\ndescription2=\ndescription3=\n"
    "[p1]\ndescription1=Oslo\ndescription2=Lobby\ndescription3=\n"
    "[p2]\ndescription1=Bergen\ndescription2=Hall\ndescription3=x\n"
    "[ABC]\ndescription1=\ndescription2=\ndescription3=\n";
// One content entry, c1, with duration 10. The save test overwrites these rows through the grid.
const char* kDemoContents =
    "[content_summary]\nproject=Demo\nversion=1\ndescription_count=1\ndescription1=Note\n"
    "[c1]\nagent=ag\nname=a.mp4\nduration=10\ndescription1=first\n";

}  // namespace

// Each test writes its store first (WriteDemo or WriteStore) and only then calls Open, because
// Open reads the store into the lists that the page is built on.
class ProjectPageTest : public QuillmarkTest {
  protected:
    // Only Demo gets profile files; Other exists in the store alone.
    void WriteDemo() {
        WriteStore(kStore);
        Write(ProfileFile("Demo", ProfileKind::Player), kDemoPlayers);
        Write(ProfileFile("Demo", ProfileKind::Content), kDemoContents);
    }
    // The lists must be loaded before the page is built, since the page is handed `*m_pLists`. The
    // fixed size keeps the click points, which are computed from item and cell rects, inside the
    // shown views.
    void Open() {
        LoadLists();
        m_pPage = std::make_unique<ProjectManagerPage>(*m_pLists, m_Prompts);
        m_pPage->resize(1000, 600);
        ShowProjectPage(m_pPage.get());
    }
    // The page is destroyed before the base teardown removes the test folder and clears settings,
    // so it is gone before its store is.
    void TearDown() override {
        m_pPage.reset();
        QuillmarkTest::TearDown();
    }

    void Click(const char* button) {
        QTest::mouseClick(Find<QPushButton>(m_pPage.get(), button), Qt::LeftButton);
    }
    // Runs the action directly, with no menu opened, so the test exercises the page's own handling
    // of the current selection.
    void Trigger(const char* action) { Find<QAction>(m_pPage.get(), action)->trigger(); }
    // The profile item is looked up under its project, because every project has children with the
    // same two texts.
    void SelectProfile(const char* project, const char* profile) {
        ClickTreeItem(m_pTree, TreeItem(m_pTree, profile, project));
    }
    // Each row's cells are joined with '|', and an absent cell counts as empty. For example, ABC
    // over four columns gives "ABC|||".
    QStringList ListRows() const {
        QStringList rows;
        for (int r = 0; r < m_pGrid->rowCount(); ++r)
            rows << RowTexts(m_pGrid, r).join('|');
        return rows;
    }
    // These are the children of the single root item "Project". The result is empty when the tree
    // has no root.
    QStringList TopLevelProjects() const {
        QStringList names;
        QTreeWidgetItem* root = m_pTree->topLevelItem(0);
        for (int i = 0; root && i < root->childCount(); ++i)
            names << root->child(i)->text(0);
        return names;
    }
    bool SaveEnabled() { return Find<QPushButton>(m_pPage.get(), "saveButton")->isEnabled(); }

    std::unique_ptr<ProjectManagerPage> m_pPage;
};

TEST_F(ProjectPageTest, StartsWithoutMainProfile) {
    Open();
    EXPECT_TRUE(fs::exists(MainProfile())) << "an empty main profile is made at start";
    ASSERT_EQ(m_pTree->topLevelItemCount(), 1);
    EXPECT_EQ(m_pTree->topLevelItem(0)->text(0), "Project");
    EXPECT_EQ(m_pTree->topLevelItem(0)->childCount(), 0);
    EXPECT_EQ(m_pGrid->horizontalHeaderItem(0)->text(), "Project Overview");
    EXPECT_EQ(m_pGrid->rowCount(), 0);
    // The overview has nothing to save, so the save button is hidden.
    EXPECT_FALSE(Find<QPushButton>(m_pPage.get(), "saveButton")->isVisible());
    RightClick(m_pTree->viewport(), m_pTree->visualItemRect(m_pTree->topLevelItem(0)).center());
    EXPECT_EQ(OpenMenuItems(m_pPage.get(), "treeMenu"),
              (QStringList{"&New Project", "&Delete All Projects"}));
}

TEST_F(ProjectPageTest, TreeViewsAndMenusByKind) {
    WriteDemo();
    Open();
    // Each project takes three overview rows: its name, its working folder, and a " " spacer.
    EXPECT_EQ(TopLevelProjects(), (QStringList{"Demo", "Other"}));
    EXPECT_EQ(ListRows(), (QStringList{"Demo", "      Working Folder: /srv/demo", " ", "Other",
                                       "      Working Folder: /srv/other", " "}));
    // An empty parent lets TreeItem match at any depth, which the root case needs.
    struct Case {
        const char* item;
        const char* parent;
        QStringList menu;
        const char* firstHeader;
    };
    const Case cases[] = {
        {"Demo", "Project", {"&Edit Project", "&Delete Project"}, "Project Information"},
        {"Player Profile", "Demo", {"&Import Profile"}, "Hostname"},
        {"Content Profile", "Other", {"&Import Profile"}, "Content ID"},
        {"Project", "", {"&New Project", "&Delete All Projects"}, "Project Overview"},
    };
    for (const Case& c : cases) {
        QTreeWidgetItem* item = TreeItem(m_pTree, c.item, c.parent);
        ASSERT_NE(item, nullptr) << c.item;
        RightClick(m_pTree->viewport(), m_pTree->visualItemRect(item).center());
        EXPECT_EQ(OpenMenuItems(m_pPage.get(), "treeMenu"), c.menu) << c.item;
        // A right click also switches the grid, as the first header of each case shows.
        EXPECT_EQ(m_pTree->currentItem(), item) << "a right click selects";
        EXPECT_EQ(m_pGrid->horizontalHeaderItem(0)->text(), c.firstHeader) << c.item;
    }
    ClickTreeItem(m_pTree, TreeItem(m_pTree, "Demo"));
    // A left click on a project lists its name, folder and status period in rows 1 to 3.
    EXPECT_EQ(ListRows().mid(1, 3),
              (QStringList{"      Project name: Demo", "      Working Folder: /srv/demo",
                           "      Status Period: 30"}));
    // Row 6 shows the player count, which comes from Demo's player profile.
    EXPECT_EQ(ListRows()[6], "      Number of players: 3");

    SelectProfile("Demo", "Player Profile");
    EXPECT_EQ(ListRows(), (QStringList{"p1|Oslo|Lobby|", "p2|Bergen|Hall|x", "ABC|||"}));
    // A titled column shows its title; an untitled one shows "Description-" followed by its
    // number.
    EXPECT_EQ(m_pGrid->horizontalHeaderItem(1)->text(), "City");
    EXPECT_EQ(m_pGrid->horizontalHeaderItem(2)->text(), "Description-2");
    // The save button stays disabled until something is edited.
    EXPECT_FALSE(SaveEnabled());

    // With unsaved edits a right click shows no menu and changes nothing.
    TypeIntoCell(m_pGrid, 0, 1, "Trondheim");
    EXPECT_TRUE(m_pPage->IsModified());
    EXPECT_TRUE(SaveEnabled());
    // A right click elsewhere while edits are unsaved must leave the selection on the profile and
    // raise no prompt.
    QTreeWidgetItem* profile = m_pTree->currentItem();
    RightClick(m_pTree->viewport(), m_pTree->visualItemRect(TreeItem(m_pTree, "Other")).center());
    EXPECT_EQ(OpenMenuItems(m_pPage.get(), "treeMenu"), QStringList());
    EXPECT_EQ(m_pTree->currentItem(), profile);
    EXPECT_TRUE(m_Prompts.shown.isEmpty());
}

TEST_F(ProjectPageTest, NewProjectDialogStaysOpenOnRefusalAndBrowseCancelKeepsTheFolder) {
    WriteDemo();
    Open();
    // The scripted folder answers are consumed in order: the empty one acts as a cancelled choice,
    // then "/srv/chosen" is picked.
    m_Prompts.files = {"", "/srv/chosen"};
    bool checked = false;
    // The body runs from a zero timer inside the dialog's modal loop, after Click opens the
    // dialog.
    WhenModal([&](QDialog* dialog) {
        auto* name = Find<QLineEdit>(dialog, "nameEdit");
        auto* folder = Find<QLineEdit>(dialog, "folderEdit");
        auto* ok = Find<QPushButton>(dialog, "okButton");
        EXPECT_EQ(dialog->windowTitle(), "New Project");
        EXPECT_EQ(folder->text().toStdString(), Home()) << "a new project starts in the program folder";
        folder->setText("/srv/typed");
        // Each browse also records "Please choose a folder." in `shown`, which is where the first
        // two expected entries come from.
        QTest::mouseClick(Find<QPushButton>(dialog, "browseButton"), Qt::LeftButton);
        EXPECT_EQ(folder->text(), "/srv/typed") << "a cancelled folder choice keeps the field";
        QTest::mouseClick(Find<QPushButton>(dialog, "browseButton"), Qt::LeftButton);
        EXPECT_EQ(folder->text(), "/srv/chosen");
        // The refused names are empty, starting with a space, already taken, and containing a
        // slash. Each one adds its own message, in that order, and the dialog stays open.
        for (const char* refused : {"", " Fresh", "Demo", "a/b"}) {
            name->setText(refused);
            QTest::mouseClick(ok, Qt::LeftButton);
            EXPECT_TRUE(dialog->isVisible()) << refused;
        }
        name->setText("Fresh");
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_FALSE(dialog->isVisible());
        checked = true;
    });
    // Click returns only after the modal dialog closes.
    Click("newProjectButton");
    EXPECT_TRUE(checked);
    EXPECT_EQ(m_Prompts.shown, (QStringList{"Please choose a folder.", "Please choose a folder.",
                                            qmtext::kEnterProjectName, qmtext::kProjectNameSpaces,
                                            qmtext::kProjectNameExists, qmtext::kProjectNameNotAFolder}));
    // The new project is appended last and becomes the selected item.
    EXPECT_EQ(TopLevelProjects(), (QStringList{"Demo", "Other", "Fresh"}));
    EXPECT_EQ(m_pTree->currentItem()->text(0), "Fresh");
    EXPECT_EQ(ListRows()[3], "      Status Period: 15");
    // The stored project keeps the folder that was browsed to, and it gets a status period of 15.
    EXPECT_EQ(m_pLists->Projects().back(), (_PROJECT_INFO{"Fresh", "/srv/chosen", 15}));
}

TEST_F(ProjectPageTest, EditKeepsTheStatusPeriodAndRefusesAnExistingName) {
    WriteDemo();
    Open();
    ClickTreeItem(m_pTree, TreeItem(m_pTree, "Demo"));
    WhenModal([&](QDialog* dialog) {
        auto* name = Find<QLineEdit>(dialog, "nameEdit");
        EXPECT_EQ(dialog->windowTitle(), "Edit Project");
        EXPECT_EQ(name->text(), "Demo");
        EXPECT_EQ(Find<QLineEdit>(dialog, "folderEdit")->text(), "/srv/demo");
        // Renaming to an existing project is refused and keeps the dialog open, which accounts for
        // the single kProjectNameExists.
        name->setText("Other");
        QTest::mouseClick(Find<QPushButton>(dialog, "okButton"), Qt::LeftButton);
        EXPECT_TRUE(dialog->isVisible());
        name->setText("Renamed");
        QTest::mouseClick(Find<QPushButton>(dialog, "okButton"), Qt::LeftButton);
    });
    Trigger("editProjectAction");
    EXPECT_EQ(m_Prompts.shown, QStringList{qmtext::kProjectNameExists});
    // The renamed project keeps its place before Other.
    EXPECT_EQ(TopLevelProjects(), (QStringList{"Renamed", "Other"}));
    // The edit keeps the status period of 30.
    EXPECT_EQ(ListRows()[3], "      Status Period: 30");
    EXPECT_EQ(ListRows()[6], "      Number of players: 3") << "the profiles moved with the folder";
    EXPECT_TRUE(fs::exists(ProfileFile("Renamed", ProfileKind::Player)));
}

TEST_F(ProjectPageTest, DeleteGoesToTheTrash) {
    WriteDemo();
    Open();
    ClickTreeItem(m_pTree, TreeItem(m_pTree, "Demo"));
    // The two answers go to the two delete confirmations in turn: No first, then Yes.
    m_Prompts.answers = {Prompts::Answer::No, Prompts::Answer::Yes};
    Trigger("deleteProjectAction");
    EXPECT_EQ(TopLevelProjects(), (QStringList{"Demo", "Other"})) << "No keeps the project";
    Trigger("deleteProjectAction");
    EXPECT_EQ(m_Prompts.shown.last(), "Are you sure to delete this project? \"Demo\" ?");
    EXPECT_EQ(TopLevelProjects(), QStringList{"Other"});
    EXPECT_EQ(ListRows(), (QStringList{"Other", "      Working Folder: /srv/other", " "}));
    // The project folder leaves the home folder and lands under XDG_DATA_HOME in the freedesktop
    // Trash layout (Trash/files/<name>).
    EXPECT_FALSE(fs::exists(fs::path(Home()) / "project" / "Demo"));
    EXPECT_TRUE(fs::exists(m_Root / "data" / "Trash" / "files" / "Demo" / "client_profile.ini"));

    // A single Yes is enough for the one confirmation that deleting all projects asks.
    m_Prompts.answers = {Prompts::Answer::Yes};
    Trigger("deleteAllProjectsAction");
    EXPECT_EQ(m_Prompts.shown.last(), "Are you sure to delete all projects?");
    EXPECT_TRUE(TopLevelProjects().isEmpty());
    EXPECT_TRUE(m_pLists->Projects().empty());
}

TEST_F(ProjectPageTest, UnwritableFolderChangesNothing) {
    WriteDemo();
    // The import file holds Demo's players plus p4, so a successful import would have made four
    // rows.
    Write(At("import.ini"), std::string(kDemoPlayers) + "[p4]\ndescription1=Alta\n");
    Open();
    // Byte snapshots prove afterwards that nothing on disk changed.
    std::string mainBefore = test_support::ReadFileBytes(MainProfile());
    std::string playersBefore = test_support::ReadFileBytes(ProfileFile("Demo", ProfileKind::Player));
    SelectProfile("Demo", "Player Profile");
    TypeIntoCell(m_pGrid, 0, 1, "Tromso");
    {
        // While `fullDisk` is in scope, the page's writes fail, so every operation in this block
        // should end in kSaveFailed.
        FileSizeLimit fullDisk(16);
        Click("saveButton");
        EXPECT_EQ(m_Prompts.shown, QStringList{qmtext::kSaveFailed});
        EXPECT_TRUE(m_pPage->IsModified());
        EXPECT_TRUE(SaveEnabled());
        EXPECT_EQ(m_pLists->Data()[0].players[0].description1, "Oslo") << "memory keeps what the file holds";

        // The answers are consumed in order by the prompts the steps below raise.
        m_Prompts.answers = {Prompts::Answer::No, Prompts::Answer::Yes, Prompts::Answer::Yes};
        ClickTreeItem(m_pTree, TreeItem(m_pTree, "Other"));
        ASSERT_EQ(m_pTree->currentItem()->text(0), "Other");
        Trigger("deleteProjectAction");
        // The new-project dialog stays open because its write failed; WhenModal then cancels it.
        WhenModal([](QDialog* dialog) {
            Find<QLineEdit>(dialog, "nameEdit")->setText("Fresh");
            QTest::mouseClick(Find<QPushButton>(dialog, "okButton"), Qt::LeftButton);
            EXPECT_TRUE(dialog->isVisible());
        });
        Click("newProjectButton");
        Trigger("deleteAllProjectsAction");

        SelectProfile("Demo", "Player Profile");
        // Choice 0 is Replace, following the case comment in ImportReplaceAndMerge.
        m_Prompts.files = {QString::fromStdString(At("import.ini"))};
        m_Prompts.choices = {0};
        Trigger("importProfileAction");
    }
    // Five failures: the save, the project delete, the new project, the delete of all projects and
    // the import.
    EXPECT_EQ(m_Prompts.shown.filter(qmtext::kSaveFailed).size(), 5);
    // The failed import left memory at Demo's three players, not four.
    EXPECT_EQ(m_pLists->Data()[0].players.size(), 3u);
    EXPECT_EQ(TopLevelProjects(), (QStringList{"Demo", "Other"}));
    EXPECT_EQ(m_pLists->Projects().size(), 2u);
    EXPECT_EQ(test_support::ReadFileBytes(MainProfile()), mainBefore);
    EXPECT_EQ(test_support::ReadFileBytes(ProfileFile("Demo", ProfileKind::Player)), playersBefore);
    EXPECT_TRUE(fs::exists(fs::path(Home()) / "project" / "Demo"));
}

TEST_F(ProjectPageTest, CopyPastesBeforeTheFirstSelectedRowOrAtTheEnd) {
    WriteDemo();
    Open();
    SelectProfile("Demo", "Player Profile");
    EXPECT_FALSE(Find<QPushButton>(m_pPage.get(), "pasteRowsButton")->isEnabled());
    // Copying rows 0 and 1, then pasting with row 2 selected, inserts the copies before ABC. The
    // pasted rows have an empty key cell, since the host name is not carried over.
    m_pGrid->SelectOnly({0, 1});
    Click("copyRowsButton");
    EXPECT_TRUE(Find<QPushButton>(m_pPage.get(), "pasteRowsButton")->isEnabled());
    m_pGrid->SelectOnly({2});
    Click("pasteRowsButton");
    EXPECT_EQ(ListRows(), (QStringList{"p1|Oslo|Lobby|", "p2|Bergen|Hall|x", "|Oslo|Lobby|", "|Bergen|Hall|x",
                                       "ABC|||"}));
    // A paste uses up the copied rows and clears the selection.
    EXPECT_FALSE(Find<QPushButton>(m_pPage.get(), "pasteRowsButton")->isEnabled());
    EXPECT_TRUE(m_pGrid->SelectedRows().empty());
    EXPECT_TRUE(m_pPage->IsModified());
    EXPECT_TRUE(SaveEnabled());

    m_pGrid->SelectOnly({1});
    Click("copyRowsButton");
    // With nothing selected, the paste goes to the end.
    m_pGrid->clearSelection();
    Click("pasteRowsButton");
    EXPECT_EQ(ListRows().last(), "|Bergen|Hall|x") << "with no row selected the rows go to the end";
}

TEST_F(ProjectPageTest, SearchIsCaseSensitive) {
    WriteDemo();
    Open();
    SelectProfile("Demo", "Player Profile");
    auto* search = Find<QLineEdit>(m_pPage.get(), "searchEdit");
    struct Case {
        const char* text;
        std::vector<int> selected;
        QString message;
    };
    // The matching is case sensitive, so "abc" misses ABC. An empty key and no match each raise
    // their own message, while a hit only selects rows.
    const Case cases[] = {
        {"", {}, qmtext::kNoSearchKey},
        {"abc", {}, qmtext::kNoResults},
        {"ABC", {2}, ""},
        {"o", {0}, ""},  // "Oslo", "Lobby"; "Bergen" has none
        {"Hall", {1}, ""},
    };
    for (const Case& c : cases) {
        // `shown` is cleared on each pass so that every case checks only its own messages.
        m_Prompts.shown.clear();
        search->setText(c.text);
        Click("searchButton");
        EXPECT_EQ(m_pGrid->SelectedRows(), c.selected) << c.text;
        EXPECT_EQ(m_Prompts.shown, c.message.isEmpty() ? QStringList() : QStringList{c.message}) << c.text;
    }
}

TEST_F(ProjectPageTest, SaveSelectsTheFailingRowsAndWritesOnlyValidRows) {
    WriteDemo();
    Open();
    SelectProfile("Demo", "Content Profile");
    std::string before = test_support::ReadFileBytes(ProfileFile("Demo", ProfileKind::Content));
    // Trace of the rows: c1 and C1 clash as one ID, so rows 0 and 1 both fail. "12a" is not a
    // duration, and "c=d" has a forbidden '='. The all-empty row 3 and row 4, whose duration is
    // empty, raise nothing.
    m_pGrid->SetRows({{"c1", "ag", "a.mp4", "10", "ok"},
                      {"C1", "ag", "b.mp4", "12a", ""},
                      {"c3", "ag", "c=d", "5", ""},
                      {"", "", "", "", ""},
                      {"c5", "ag", "e.mp4", "", ""}});
    // An edit through the cell editor marks the page modified, so Save acts on these rows.
    TypeIntoCell(m_pGrid, 0, 4, "first");
    Click("saveButton");
    EXPECT_EQ(m_Prompts.shown,
              (QStringList{kContentIdMustBeUnique, kDurationOutOfRange, kInvalidCharacters}));
    // Each failing row is selected: 0 and 1 for the duplicate, 2 for the '='.
    EXPECT_EQ(m_pGrid->SelectedRows(), (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(m_pPage->IsModified());
    // The file is untouched when any row fails.
    EXPECT_EQ(test_support::ReadFileBytes(ProfileFile("Demo", ProfileKind::Content)), before);

    m_Prompts.shown.clear();
    // This time the all-empty row is dropped, and c5's empty duration is written as 0.
    m_pGrid->SetRows(
        {{"c1", "ag", "a.mp4", "10", "first"}, {"", "", "", "", ""}, {"c5", "ag", "e.mp4", "", ""}});
    Click("saveButton");
    EXPECT_TRUE(m_Prompts.shown.isEmpty());
    EXPECT_FALSE(m_pPage->IsModified());
    EXPECT_FALSE(SaveEnabled());
    std::vector<_CCONTENT> saved;
    CContentProfile().ReadEntries(ProfileFile("Demo", ProfileKind::Content), saved);
    // Memory then holds exactly what the file holds.
    EXPECT_EQ(saved,
              (std::vector<_CCONTENT>{{"c1", "ag", "a.mp4", 10, "first"}, {"c5", "ag", "e.mp4", 0, ""}}));
    EXPECT_EQ(m_pLists->Data()[0].contents, saved);
}

TEST_F(ProjectPageTest, RenamedTitleIsSavedAndShownAgain) {
    WriteDemo();
    Open();
    SelectProfile("Demo", "Player Profile");
    QHeaderView* header = m_pGrid->horizontalHeader();
    // Gives the centre of a header section in header-viewport coordinates.
    auto headerAt = [&](int column) {
        return QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                      header->height() / 2);
    };
    // Column 0 is the key column and offers no menu.
    RightClick(header->viewport(), headerAt(0));
    EXPECT_TRUE(OpenMenuItems(m_pPage.get(), "headerMenu").isEmpty()) << "the key column keeps its title";
    // The scripted titles are consumed in order: "Floor=" is refused for its '=', then "Floor" is
    // accepted.
    m_Prompts.texts = {QString("Floor="), QString("Floor")};
    RightClick(header->viewport(), headerAt(2));
    EXPECT_EQ(OpenMenuItems(m_pPage.get(), "headerMenu"), QStringList{"&Rename Title"});
    Trigger("renameTitleAction");
    // A refused title leaves the page unmodified.
    EXPECT_EQ(m_Prompts.shown.last(), kInvalidCharacters);
    EXPECT_FALSE(m_pPage->IsModified());
    Trigger("renameTitleAction");
    EXPECT_EQ(m_pGrid->horizontalHeaderItem(2)->text(), "Floor");
    EXPECT_TRUE(m_pPage->IsModified());
    // Only description2 changes in the saved summary; description1 stays "City".
    Click("saveButton");
    ProfileSummary summary;
    CClientProfile().ReadSummary(ProfileFile("Demo", ProfileKind::Player), summary);
    EXPECT_EQ(summary.description1, "City");
    EXPECT_EQ(summary.description2, "Floor");
    // Leaving the grid and coming back reloads the saved title.
    SelectProfile("Demo", "Content Profile");
    SelectProfile("Demo", "Player Profile");
    EXPECT_EQ(m_pGrid->horizontalHeaderItem(2)->text(), "Floor");
}

TEST_F(ProjectPageTest, ImportReplaceAndMerge) {
    WriteDemo();
    // One host, p9, and the first title "Town"; a Replace should bring in both.
    Write(At("other.ini"),
          "[summary]\nproject=\nversion=1\ndescription_count=3\ndescription1=Town\ndescription2="
          "\ndescription3=\n"
          "[p9]\ndescription1=Narvik\ndescription2=\ndescription3=\n");
    // A content profile, which a player import should reject as the wrong format.
    Write(At("contents.ini"), "[content_summary]\nproject=x\n[c9]\nagent=a\n");
    // p1 clashes with an existing key, and p7 carries a forbidden '='.
    Write(At("bad.ini"), "[summary]\nproject=\n[p1]\ndescription1=changed\n[p7]\ndescription1=a=b\n");
    Open();
    SelectProfile("Demo", "Player Profile");
    std::string own = ProfileFile("Demo", ProfileKind::Player);
    std::vector<_HCONTENT> ownEntries;
    CClientProfile().ReadEntries(own, ownEntries);
    // Re-reads Demo's player file, so every case can check that import never writes to disk.
    auto fileEntries = [&own] {
        std::vector<_HCONTENT> entries;
        CClientProfile().ReadEntries(own, entries);
        return entries;
    };
    const QStringList demoRows = {"p1|Oslo|Lobby|", "p2|Bergen|Hall|x", "ABC|||"};
    struct Case {
        std::string file;
        int choice;  // 0 Replace, 1 Merge, 2 Cancel
        QStringList messages;
        QStringList rows;
        bool modified;
    };
    // Importing Demo's own file: Replace reports success with the same rows, and Merge adds
    // nothing, since every key already exists. Merging bad.ini keeps the existing p1, appends p7
    // while warning about its characters, and leaves the page modified.
    const Case cases[] = {
        {At("contents.ini"), 0, {kProfileFormatIncorrect}, demoRows, false},
        {At("contents.ini"), 1, {kProfileFormatIncorrect}, demoRows, false},
        {own, 0, {kImportSucceeded}, demoRows, false},
        {own, 1, {}, demoRows, false},
        {At("other.ini"), 2, {}, demoRows, false},
        {At("bad.ini"), 1, {kInvalidCharacters}, demoRows + QStringList{"p7|a=b||"}, true},
    };
    for (const Case& c : cases) {
        m_Prompts.shown.clear();
        m_Prompts.files = {QString::fromStdString(c.file)};
        m_Prompts.choices = {c.choice};
        Trigger("importProfileAction");
        EXPECT_EQ(m_Prompts.shown.mid(2), c.messages) << c.file << " " << c.choice;
        EXPECT_EQ(ListRows(), c.rows) << c.file << " " << c.choice;
        EXPECT_EQ(m_pPage->IsModified(), c.modified) << c.file << " " << c.choice;
        EXPECT_EQ(fileEntries(), ownEntries) << c.file << " " << c.choice;
    }
    // The p7 merged in by the last case stays in memory, making four players.
    EXPECT_EQ(m_pLists->Data()[0].players.size(), 4u) << "the merged rows stay in memory";

    // A replace brings the imported titles with it.
    m_pLists->Load();
    // The page is still modified from the bad.ini merge, so leaving the player grid asks first; No
    // is the scripted answer.
    m_Prompts.answers = {Prompts::Answer::No};
    SelectProfile("Demo", "Content Profile");
    SelectProfile("Demo", "Player Profile");
    m_Prompts.shown.clear();
    m_Prompts.files = {QString::fromStdString(At("other.ini"))};
    m_Prompts.choices = {0};
    Trigger("importProfileAction");
    EXPECT_EQ(m_Prompts.shown.mid(2), QStringList{kImportSucceeded});
    // Replace leaves only the imported host and takes over its title.
    EXPECT_EQ(ListRows(), QStringList{"p9|Narvik||"});
    EXPECT_EQ(m_pGrid->horizontalHeaderItem(1)->text(), "Town");
    EXPECT_EQ(m_pLists->Data()[0].players, (std::vector<_HCONTENT>{{"p9", "Narvik", "", ""}}));
}

TEST_F(ProjectPageTest, UnsafeProjectNameIsListedButItsProfilesStayClosed) {
    WriteStore("[main_profile]\nversion=0\n[../x]\nlog_rec_path=/srv\ncontent_expire=15\n");
    Open();
    // The project is still listed, even though its name is not a plain folder name.
    EXPECT_EQ(TopLevelProjects(), QStringList{"../x"});
    // Opening its profile is refused with kProjectNameNotAFolder, and no save button appears.
    SelectProfile("../x", "Player Profile");
    EXPECT_EQ(m_Prompts.shown, QStringList{qmtext::kProjectNameNotAFolder});
    EXPECT_FALSE(Find<QPushButton>(m_pPage.get(), "saveButton")->isVisible());
    EXPECT_FALSE(fs::exists(m_Root / "x"));
}

TEST_F(ProjectPageTest, ClickInAnEmptyGridAddsOneRow) {
    WriteDemo();
    Open();
    SelectProfile("Other", "Player Profile");
    // The first click in the empty grid adds a row.
    QTest::mouseClick(m_pGrid->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(m_pGrid->rowCount(), 1);
    // No second row is added while the first still has an empty key.
    QTest::mouseClick(m_pGrid->viewport(), Qt::LeftButton, {}, QPoint(20, 80));
    EXPECT_EQ(m_pGrid->rowCount(), 1);
    TypeIntoCell(m_pGrid, 0, 0, "new-player");
    EXPECT_EQ(m_pGrid->rowCount(), 1);
    QTest::mouseClick(m_pGrid->viewport(), Qt::LeftButton, {}, QPoint(20, 80));
    EXPECT_EQ(m_pGrid->rowCount(), 2) << "once the row has its key a click adds the next";
}

TEST_F(ProjectPageTest, ShortcutsCommitTheOpenEditorAndHeaderClickSorts) {
    WriteDemo();
    Open();
    SelectProfile("Demo", "Player Profile");
    QHeaderView* header = m_pGrid->horizontalHeader();
    // A click on the key header sorts ascending, and "ABC" comes before "p1" in character order.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(0) + 10, header->height() / 2));
    EXPECT_EQ(ListRows(), (QStringList{"ABC|||", "p1|Oslo|Lobby|", "p2|Bergen|Hall|x"}));
    EXPECT_TRUE(m_pPage->IsModified()) << "a new order is an edit to save";

    // Ctrl+S while a cell is being edited saves the text in the editor.
    DoubleClickCell(m_pGrid, 1, 1);
    // The double click opened an editor on p1's first description, "Oslo".
    ASSERT_NE(m_pGrid->OpenEditor(), nullptr);
    // The typed text is appended to the editor's text, giving "Oslo-Sentrum".
    QTest::keyClicks(m_pGrid->OpenEditor(), "-Sentrum");
    // Ctrl+S commits the open editor and saves, so the file gets the sorted order and the typed
    // text.
    QTest::keyClick(m_pGrid->OpenEditor(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(m_pPage->IsModified());
    std::vector<_HCONTENT> saved;
    CClientProfile().ReadEntries(ProfileFile("Demo", ProfileKind::Player), saved);
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[0].hostname, "ABC");
    EXPECT_EQ(saved[1].description1, "Oslo-Sentrum");

    // Selecting rows 0 and 2 (ABC and p2) and pressing Delete removes both, leaving p1 and the
    // trailing empty row.
    m_pGrid->SelectOnly({0, 2});
    m_pGrid->setFocus();
    QTest::keyClick(m_pGrid, Qt::Key_Delete);
    // The click that opened the editor had added the empty row at the end.
    EXPECT_EQ(ListRows(), (QStringList{"p1|Oslo-Sentrum|Lobby|", "|||"}));
    EXPECT_TRUE(m_pPage->IsModified());
}
