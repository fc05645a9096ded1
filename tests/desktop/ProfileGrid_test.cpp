// The cell editor of the profile grid driven by keys and focus, inside a tab control as in the program.
#include "desktop/ProfileGrid.h"

#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include "tests/desktop/QuillmarkTest.h"

// The grid sits with a line edit on the first page of a two-page tab widget. A test can therefore
// move focus away from the grid and can tell whether Ctrl+Tab switched tabs instead of moving in
// the grid. The grid shows 3 rows and 3 columns, keyed p1 to p3.
class ProfileGridTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto* page = new QWidget;
        m_pGrid = new ProfileGrid(page);
        m_pOther = new QLineEdit(page);
        auto* layout = new QVBoxLayout(page);
        layout->addWidget(m_pGrid);
        layout->addWidget(m_pOther);
        m_Tabs.addTab(page, "grid");
        m_Tabs.addTab(new QWidget, "other page");
        m_Tabs.resize(700, 400);
        m_pGrid->ShowProfile({{"Hostname", 100}, {"A", 100}, {"B", 100}},
                             {{"p1", "a1", "b1"}, {"p2", "a2", "b2"}, {"p3", "a3", "b3"}});
        ShowActive(&m_Tabs);
    }

    // Double-clicks the cell and returns its line edit. The check is non-fatal, so callers assert
    // the result again before they use it.
    QLineEdit* OpenOn(int row, int column) {
        DoubleClickCell(m_pGrid, row, column);
        auto* editor = qobject_cast<QLineEdit*>(m_pGrid->OpenEditor());
        EXPECT_NE(editor, nullptr);
        return editor;
    }
    QString Cell(int row, int column) const { return m_pGrid->item(row, column)->text(); }

    QTabWidget m_Tabs;
    ProfileGrid* m_pGrid = nullptr;
    QLineEdit* m_pOther = nullptr;
};

TEST_F(ProfileGridTest, EnterCommitsEscapeDiscardsFocusLossCommits) {
    // Opening on "a2" puts the caret at position 2, after the last character.
    QLineEdit* editor = OpenOn(1, 1);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "a2");
    EXPECT_EQ(editor->cursorPosition(), 2) << "the caret at the end";
    QTest::keyClicks(editor, "x");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // the view commits an Enter from its event queue
    EXPECT_EQ(Cell(1, 1), "a2x");
    EXPECT_EQ(m_pGrid->OpenEditor(), nullptr);

    editor = OpenOn(1, 1);
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "y");
    // Escape drops the typed "y", so the cell keeps "a2x".
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(Cell(1, 1), "a2x");
    EXPECT_EQ(m_pGrid->OpenEditor(), nullptr);

    // The Escape of the last edit does not decide this one: focus loss commits.
    editor = OpenOn(1, 1);
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "z");
    // Moving focus to the other line edit ends the edit and keeps the typed "z".
    m_pOther->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(Cell(1, 1), "a2xz");
    EXPECT_EQ(m_pGrid->OpenEditor(), nullptr);
}

// The wrap rules of MoveCell, now on a 3-by-3 grid through real key presses. Tab from {0,2} wraps
// to {1,0}, Shift+Backtab from {0,0} wraps to {2,2}, and Ctrl+Tab from {2,1} wraps back to {0,1}.
TEST_F(ProfileGridTest, TabKeysCommitAndMoveWithWrapAround) {
    struct Case {
        int row, column;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int toRow, toColumn;
    };
    const Case cases[] = {
        {0, 0, Qt::Key_Tab, Qt::NoModifier, 0, 1},        {0, 2, Qt::Key_Tab, Qt::NoModifier, 1, 0},
        {2, 2, Qt::Key_Tab, Qt::NoModifier, 0, 0},        {1, 0, Qt::Key_Backtab, Qt::ShiftModifier, 0, 2},
        {0, 0, Qt::Key_Backtab, Qt::ShiftModifier, 2, 2}, {0, 1, Qt::Key_Tab, Qt::ControlModifier, 1, 1},
        {2, 1, Qt::Key_Tab, Qt::ControlModifier, 0, 1},
    };
    for (const Case& c : cases) {
        // The cell is read before each edit, because every case appends "+" to its cell and cell
        // {0,0} is edited twice.
        QString before = Cell(c.row, c.column);
        QLineEdit* editor = OpenOn(c.row, c.column);
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, "+");
        QTest::keyClick(editor, c.key, c.modifiers);
        EXPECT_EQ(Cell(c.row, c.column), before + "+") << "the cell left is committed";
        auto* next = qobject_cast<QLineEdit*>(m_pGrid->OpenEditor());
        ASSERT_NE(next, nullptr) << "the editor opens on the next cell";
        EXPECT_EQ(m_pGrid->currentIndex().row(), c.toRow) << c.row << "," << c.column;
        EXPECT_EQ(m_pGrid->currentIndex().column(), c.toColumn) << c.row << "," << c.column;
        EXPECT_EQ(next->text(), Cell(c.toRow, c.toColumn));
        EXPECT_EQ(m_pGrid->SelectedRows(), std::vector<int>{c.toRow});
        EXPECT_EQ(m_Tabs.currentIndex(), 0) << "the tab control does not take Ctrl+Tab";
        // Escape closes the editor on the new cell without a change, so the next case starts with
        // no editor open.
        QTest::keyClick(next, Qt::Key_Escape);
    }
}

TEST_F(ProfileGridTest, EditingStartsAndTrailingRow) {
    int started = 0;
    QObject::connect(m_pGrid, &ProfileGrid::EditStarted, [&] { ++started; });
    // F2 on the current cell opens an editor and emits EditStarted once. DiscardEdit closes the
    // editor before the row checks.
    m_pGrid->setCurrentCell(0, 0);
    m_pGrid->setFocus();
    QTest::keyClick(m_pGrid, Qt::Key_F2);
    EXPECT_NE(m_pGrid->OpenEditor(), nullptr);
    EXPECT_EQ(started, 1);
    m_pGrid->DiscardEdit();

    // The first call adds an empty row after the three rows. A second call adds none while that
    // row has no key. After SetRows({}), the empty grid gets one row.
    m_pGrid->AppendTrailingRow();
    EXPECT_EQ(m_pGrid->rowCount(), 4);
    m_pGrid->AppendTrailingRow();
    EXPECT_EQ(m_pGrid->rowCount(), 4) << "no second empty row before the first has a key";
    m_pGrid->SetRows({});
    m_pGrid->AppendTrailingRow();
    EXPECT_EQ(m_pGrid->rowCount(), 1);
}
