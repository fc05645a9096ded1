// Internal: what the widget tests of Quillmark share: one QApplication per test program, a profile store
// of its own per test, and helpers that find controls by object name and drive them with QTest events.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "desktop/ProfileGrid.h"
#include "profile/CProjectLists.h"
#include "profile/ProfilePaths.h"
#include "tests/desktop/ScriptedPrompts.h"
#include "tests/support/TestFolder.h"

namespace fs = std::filesystem;

/// Creates the QApplication before the first test; settings go to a folder of this test program.
class QtApplicationEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        // Widget tests never need a display, whatever the environment of the run says.
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        fs::path config = fs::temp_directory_path() / ("quillmark-settings-" + std::to_string(::getpid()));
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        m_pApp = std::make_unique<QApplication>(m_nArgc, m_Argv);
        QApplication::setOrganizationName("NorvaleTest");
        QApplication::setApplicationName("QuillmarkTest");
    }
    void TearDown() override {
        m_pApp.reset();
        fs::remove_all(fs::temp_directory_path() / ("quillmark-settings-" + std::to_string(::getpid())));
    }

  private:
    int m_nArgc = 1;
    char m_sName[16] = "quillmark-test";
    char* m_Argv[2] = {m_sName, nullptr};
    std::unique_ptr<QApplication> m_pApp;
};

inline ::testing::Environment* const kQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

/// A fresh profile store (QUILL_HOME), trash (XDG_DATA_HOME) and settings for each test.
class QuillmarkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_Root = test_support::FreshTestFolder("quillmark");
        fs::create_directories(Home());
        ::setenv("QUILL_HOME", Home().c_str(), 1);
        ::setenv("XDG_DATA_HOME", (m_Root / "data").c_str(), 1);
        // The statistics and status pages run the flush handshake on the registry emulation.
        ::setenv("NORVALE_REGISTRY_ROOT", (m_Root / "registry").c_str(), 1);
        QSettings().clear();
    }
    void TearDown() override {
        ::unsetenv("NORVALE_REGISTRY_ROOT");
        QSettings().clear();
        fs::remove_all(m_Root);
    }

    std::string Home() const { return (m_Root / "home").string(); }
    std::string MainProfile() const { return MainProfilePath(Home()); }
    std::string ProfileFile(const std::string& project, ProfileKind kind) const {
        return ProfileFilePath(Home(), project, kind);
    }
    std::string At(const std::string& name) const { return (m_Root / name).string(); }

    /// Writes `bytes` (lines joined with CR LF) to `path`.
    static void Write(const std::string& path, const std::string& text) {
        fs::create_directories(fs::path(path).parent_path());
        std::string bytes;
        for (char c : text)
            bytes += c == '\n' ? std::string("\r\n") : std::string(1, c);
        std::ofstream(path, std::ios::binary) << bytes;
    }

    void WriteStore(const std::string& mainProfile) { Write(MainProfile(), mainProfile); }

    /// Reads the store into fresh lists, as the program does at start.
    void LoadLists() {
        m_pLists = std::make_unique<CProjectLists>(MainProfile());
        m_pLists->Load();
    }
    /// Shows `window` (which holds a project page) active and finds the page's tree and list.
    void ShowProjectPage(QWidget* window);

    fs::path m_Root;
    ScriptedPrompts m_Prompts;
    std::unique_ptr<CProjectLists> m_pLists;
    QTreeWidget* m_pTree = nullptr;
    ProfileGrid* m_pGrid = nullptr;
};

template <typename T>
T* Find(QObject* root, const char* name) {
    T* found = root->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << "no control named " << name;
    return found;
}

/// Shows `window` and makes it the active window, as focus and keys need.
inline void ShowActive(QWidget* window) {
    window->show();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

inline void QuillmarkTest::ShowProjectPage(QWidget* window) {
    ShowActive(window);
    m_pTree = Find<QTreeWidget>(window, "projectTree");
    m_pGrid = Find<ProfileGrid>(window, "projectList");
}

/// Runs `act` on the modal dialog that the next call opens; a dialog still open afterwards is cancelled.
inline void WhenModal(std::function<void(QDialog*)> act) {
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no modal dialog opened";
            return;
        }
        act(dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
}

/// The tree item with that text at any depth (the first in tree order).
inline QTreeWidgetItem* TreeItem(QTreeWidget* tree, const QString& text, const QString& parentText = {}) {
    for (QTreeWidgetItem* item : tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive)) {
        if (parentText.isEmpty() || (item->parent() && item->parent()->text(0) == parentText))
            return item;
    }
    return nullptr;
}

inline void ClickTreeItem(QTreeWidget* tree, QTreeWidgetItem* item, Qt::MouseButton button = Qt::LeftButton) {
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(tree->viewport(), button, {}, tree->visualItemRect(item).center());
}

/// A right click as the window system reports it to a view: a context-menu event at `at`.
inline void RightClick(QWidget* viewport, QPoint at) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &event);
}

/// The texts of the actions of the popup menu named `name`, which is then closed; empty when the menu
/// is not open.
inline QStringList OpenMenuItems(QWidget* root, const char* name) {
    QStringList items;
    auto* menu = root->findChild<QMenu*>(name);
    if (!menu || !menu->isVisible())
        return items;
    for (QAction* action : menu->actions())
        items << action->text();
    menu->hide();
    return items;
}

inline QPoint CellCentre(ProfileGrid* grid, int row, int column) {
    return grid->visualRect(grid->model()->index(row, column)).center();
}

/// A double click as the window system delivers it: a click, then the double-click event (QTest's own
/// double click does not reach item views as one on every platform plugin).
inline void DoubleClickCell(ProfileGrid* grid, int row, int column) {
    QPoint at = CellCentre(grid, row, column);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, at, grid->viewport()->mapToGlobal(at),
                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &doubleClick);
}

/// Double-clicks the cell (opening its editor), types `text` over its content and presses Enter.
inline void TypeIntoCell(ProfileGrid* grid, int row, int column, const QString& text) {
    DoubleClickCell(grid, row, column);
    auto* editor = qobject_cast<QLineEdit*>(grid->OpenEditor());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // the view commits an Enter from its event queue
}

inline QStringList RowTexts(ProfileGrid* grid, int row) {
    QStringList texts;
    for (int c = 0; c < grid->columnCount(); ++c)
        texts << (grid->item(row, c) ? grid->item(row, c)->text() : QString());
    return texts;
}
