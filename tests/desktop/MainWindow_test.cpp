// The main window: pages switched on every route, the unsaved-edits guard on every way out, keys, the
// about box and remembered settings.
#include "desktop/MainWindow.h"

#include <QAction>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include "desktop/ProjectManagerPage.h"
#include "desktop/QuillmarkTexts.h"
#include "profile/CClientProfile.h"
#include "tests/desktop/QuillmarkTest.h"

// The fixture gives each test a store with two projects, Demo and Other, and a Demo player profile
// holding one row whose first description is Oslo.
class MainWindowTest : public QuillmarkTest {
  protected:
    void SetUp() override {
        QuillmarkTest::SetUp();
        WriteDemoStore();
    }
    void WriteDemoStore() {
        WriteStore(
            "[main_profile]\nversion=0\n[Demo]\nlog_rec_path=/srv/demo\ncontent_expire=15\n"
            "[Other]\nlog_rec_path=/srv/other\ncontent_expire=15\n");
        Write(ProfileFile("Demo", ProfileKind::Player),
              "[summary]\nproject=\nversion=1\ndescription_count=3\ndescription1=\ndescription2="
              "\ndescription3=\n"
              "[p1]\ndescription1=Oslo\ndescription2=\ndescription3=\n");
    }
    void OpenWindow() {
        // The previous window is destroyed before the new one is built, so at most one MainWindow
        // exists at a time.
        m_pWindow.reset();
        LoadLists();
        m_pWindow = std::make_unique<MainWindow>(*m_pLists, m_Prompts);
        ShowProjectPage(m_pWindow.get());
    }
    void TearDown() override {
        // The window is destroyed before the base fixture tears down what it set up.
        m_pWindow.reset();
        QuillmarkTest::TearDown();
    }
    // Reads the first player's description back from the profile file, so the check covers what
    // was saved rather than what is in memory.
    std::string SavedHost1() {
        std::vector<_HCONTENT> players;
        CClientProfile().ReadEntries(ProfileFile("Demo", ProfileKind::Player), players);
        return players.empty() ? std::string() : players[0].description1;
    }

    std::unique_ptr<MainWindow> m_pWindow;
};

// Every route out of edited cells is tried with every reply, 16 combinations in all. Each
// combination starts from a fresh store, cleared QSettings and a new window, so no earlier save,
// page or setting carries over.
TEST_F(MainWindowTest, UnsavedEditsAreGuardedOnEveryWayOut) {
    enum class Route { Selection, NewProject, PageChange, Close };
    enum class Reply { YesValid, YesInvalid, No, Cancel };
    const char* routeNames[] = {"selection", "new project", "page change", "close"};
    for (Route route : {Route::Selection, Route::NewProject, Route::PageChange, Route::Close}) {
        for (Reply reply : {Reply::YesValid, Reply::YesInvalid, Reply::No, Reply::Cancel}) {
            SCOPED_TRACE(std::string(routeNames[static_cast<int>(route)]) + " reply " +
                         std::to_string(static_cast<int>(reply)));
            m_pWindow.reset();
            WriteDemoStore();
            QSettings().clear();
            OpenWindow();
            ClickTreeItem(m_pTree, TreeItem(m_pTree, "Player Profile", "Demo"));
            // Both Yes replies answer the prompt the same way; the '=' in the YesInvalid value
            // makes its save fail with kInvalidCharacters.
            TypeIntoCell(m_pGrid, 0, 1, reply == Reply::YesInvalid ? "Trom=so" : "Tromso");
            ASSERT_TRUE(m_pWindow->ProjectPage()->IsModified());
            m_Prompts.shown.clear();
            m_Prompts.answers = {reply == Reply::No       ? Prompts::Answer::No
                                 : reply == Reply::Cancel ? Prompts::Answer::Cancel
                                                          : Prompts::Answer::Yes};
            // The timer fires inside the new-project dialog's modal loop and rejects the dialog,
            // so the click returns. The flag is shared with the lambda, so it stays valid whenever
            // the timer runs. When the guard stops the route, no modal widget is active and the
            // lambda does nothing.
            auto dialogOpened = std::make_shared<bool>(false);
            if (route == Route::NewProject) {
                QTimer::singleShot(0, [dialogOpened] {
                    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                        *dialogOpened = true;
                        dialog->reject();
                    }
                });
            }

            // left records whether the route really went away from the edited page, read from the
            // state that each route changes.
            bool left = false;
            switch (route) {
                case Route::Selection:
                    ClickTreeItem(m_pTree, TreeItem(m_pTree, "Other"));
                    left = m_pTree->currentItem()->text(0) == "Other";
                    break;
                case Route::NewProject:
                    QTest::mouseClick(Find<QPushButton>(m_pWindow.get(), "newProjectButton"), Qt::LeftButton);
                    left = *dialogOpened;
                    break;
                case Route::PageChange:
                    m_pWindow->Tabs()->setCurrentIndex(1);
                    left = m_pWindow->Tabs()->currentIndex() == 1;
                    break;
                case Route::Close:
                    m_pWindow->close();
                    left = !m_pWindow->isVisible();
                    break;
            }
            // Lets any queued work that the route started finish before the checks.
            QApplication::processEvents();

            EXPECT_EQ(m_Prompts.shown.value(0), qmtext::kAskSave);
            // Only a valid Yes, which saves, and No, which discards, let the route go on. An
            // invalid Yes fails the save and Cancel stays, and both keep the modified flag.
            bool goesOn = reply == Reply::YesValid || reply == Reply::No;
            EXPECT_EQ(left, goesOn);
            EXPECT_EQ(m_pWindow->ProjectPage()->IsModified(), !goesOn);
            // Both the file and the loaded lists keep Oslo unless the save succeeded; No discards
            // the edit without writing.
            EXPECT_EQ(SavedHost1(), reply == Reply::YesValid ? "Tromso" : "Oslo");
            EXPECT_EQ(m_pLists->Data()[0].players[0].description1,
                      reply == Reply::YesValid ? "Tromso" : "Oslo");
            // A failed save shows the invalid-characters message as the second prompt, selects the
            // row that failed and stays on the first page.
            if (reply == Reply::YesInvalid) {
                EXPECT_EQ(m_Prompts.shown.value(1), kInvalidCharacters);
                EXPECT_EQ(m_pGrid->SelectedRows(), std::vector<int>{0}) << "the failing row is selected";
                EXPECT_EQ(m_pWindow->Tabs()->currentIndex(), 0);
            }
            // After No on a page change, the edited cell shows Oslo again.
            if (reply == Reply::No && route == Route::PageChange) {
                EXPECT_EQ(m_pGrid->item(0, 1)->text(), "Oslo") << "the grid is rebuilt from memory";
            }
            // Every queued answer was used, so no expected prompt was skipped.
            EXPECT_TRUE(m_Prompts.AllUsed());
        }
    }
}

TEST_F(MainWindowTest, KeysPagesAndAbout) {
    OpenWindow();
    QTest::keyClick(m_pWindow.get(), Qt::Key_Return);
    EXPECT_TRUE(m_pWindow->isVisible()) << "Enter does not close the window";

    // Escape in an open cell editor only ends the edit.
    ClickTreeItem(m_pTree, TreeItem(m_pTree, "Player Profile", "Demo"));
    DoubleClickCell(m_pGrid, 0, 1);
    ASSERT_NE(m_pGrid->OpenEditor(), nullptr);
    QTest::keyClick(m_pGrid->OpenEditor(), Qt::Key_Escape);
    EXPECT_EQ(m_pGrid->OpenEditor(), nullptr);
    EXPECT_TRUE(m_pWindow->isVisible());

    // Every route to a page goes through the same switch: shortcuts and the tab bar.
    m_Prompts.answers = {Prompts::Answer::Cancel};
    // Alt+3 goes through the unsaved-edits guard: Cancel stays on the first page, and the next
    // Alt+3 with No discards and reaches page index 2.
    QTest::keyClick(m_pWindow.get(), Qt::Key_3, Qt::AltModifier);
    EXPECT_EQ(m_Prompts.shown, QStringList{qmtext::kAskSave}) << "the double click raised the flag";
    EXPECT_EQ(m_pWindow->Tabs()->currentIndex(), 0) << "Cancel keeps the page";
    m_Prompts.answers = {Prompts::Answer::No};
    QTest::keyClick(m_pWindow.get(), Qt::Key_3, Qt::AltModifier);
    EXPECT_EQ(m_pWindow->Tabs()->currentIndex(), 2);
    QTabBar* bar = m_pWindow->Tabs()->tabBar();
    // After the discard nothing is modified, so a click on tab 1 and then Alt+1 switch pages with
    // no prompt and no queued answer.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    EXPECT_EQ(m_pWindow->Tabs()->currentIndex(), 1);
    QTest::keyClick(m_pWindow.get(), Qt::Key_1, Qt::AltModifier);
    EXPECT_EQ(m_pWindow->Tabs()->currentIndex(), 0);

    m_Prompts.shown.clear();
    // The about box goes through the same prompts object, so its text is what gets recorded.
    Find<QAction>(m_pWindow.get(), "aboutAction")->trigger();
    EXPECT_EQ(m_Prompts.shown, QStringList{qmtext::kAboutText});

    QTest::keyClick(m_pWindow.get(), Qt::Key_Escape);
    EXPECT_FALSE(m_pWindow->isVisible()) << "Escape closes the window";
    EXPECT_TRUE(m_Prompts.AllUsed());
}

// The size, the page and a column width set in one window come back in the next. The test returns
// to page 0 and selects Demo again before reading the width back from the grid.
TEST_F(MainWindowTest, GeometryPageAndColumnWidthsAreRemembered) {
    OpenWindow();
    m_pWindow->resize(900, 520);
    ClickTreeItem(m_pTree, TreeItem(m_pTree, "Player Profile", "Demo"));
    m_pGrid->setColumnWidth(1, 222);
    m_pWindow->Tabs()->setCurrentIndex(2);
    m_pWindow->close();

    OpenWindow();
    EXPECT_EQ(m_pWindow->size(), QSize(900, 520));
    EXPECT_EQ(m_pWindow->Tabs()->currentIndex(), 2);
    m_pWindow->Tabs()->setCurrentIndex(0);
    ClickTreeItem(m_pTree, TreeItem(m_pTree, "Player Profile", "Demo"));
    EXPECT_EQ(m_pGrid->columnWidth(1), 222);
    EXPECT_EQ(test_support::ReadFileBytes(MainProfile()).find("geometry"), std::string::npos)
        << "window settings never go into the profile files";
}
