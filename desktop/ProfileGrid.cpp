/*
 * A table widget that is either a one-column read-only list or an editable grid of profile rows,
 * with a delegate whose line editor handles the Tab keys. The delegate remembers the open editor
 * so that CommitEdit and DiscardEdit can close it. Reset and SetRows discard an open edit before
 * changing the contents. A Tab in the editor commits and closes it, then signals the grid, which
 * finds the next cell with MoveCell and opens an editor there. While the grid shows read-only
 * lines, edit() refuses every route into editing.
 */
#include "desktop/ProfileGrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <algorithm>

QWidget* CellEditorDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                          const QModelIndex&) const {
    auto* editor = new QLineEdit(parent);
    editor->setObjectName("cellEditor");
    editor->setAccessibleName("Cell");
    editor->setFrame(true);
    // m_pEditor is a QPointer, so it also turns null if the editor is deleted without passing
    // through destroyEditor.
    m_pEditor = editor;
    return editor;
}

void CellEditorDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* line = static_cast<QLineEdit*>(editor);
    line->setText(index.data(Qt::EditRole).toString());
    line->deselect();
    // The caret goes to the end with nothing selected; edit() repeats this because the view
    // selects the whole text afterwards.
    line->end(false);
}

void CellEditorDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
    // The pointer is cleared only for the remembered editor, so an older editor destroyed late
    // cannot clear a newer one.
    if (editor == m_pEditor)
        m_pEditor = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
}

bool CellEditorDelegate::eventFilter(QObject* object, QEvent* event) {
    auto* editor = qobject_cast<QWidget*>(object);
    if (editor && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            if (event->type() == QEvent::ShortcutOverride) {
                event->accept();  // no shortcut (nor the tab control) may take Ctrl+Tab from the editor
                return true;
            }
            bool ctrl = key->modifiers().testFlag(Qt::ControlModifier);
            // Qt delivers Shift+Tab as Key_Backtab, which counts as shift even when the modifier
            // is not reported.
            bool shift = key->key() == Qt::Key_Backtab || key->modifiers().testFlag(Qt::ShiftModifier);
            // The cell is committed and the editor closed before TabPressed, so MoveEditor runs
            // with the cell updated and no editor open. Returning true keeps the key from the
            // editor and the view.
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            emit TabPressed(TabMoveFor(ctrl, shift));
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

ProfileGrid::ProfileGrid(QWidget* parent) : QTableWidget(parent), m_pDelegate(new CellEditorDelegate(this)) {
    setItemDelegate(m_pDelegate);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setShowGrid(true);
    // The view's own Tab navigation is off; Tab moves between cells only through the delegate
    // while editing.
    setTabKeyNavigation(false);
    verticalHeader()->setVisible(false);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setSectionsClickable(true);
    connect(m_pDelegate, &CellEditorDelegate::TabPressed, this, &ProfileGrid::MoveEditor);
}

void ProfileGrid::Reset(int columns) {
    // An open edit is discarded before the items go away, so the editor writes nothing into
    // removed cells.
    DiscardEdit();
    clear();
    setRowCount(0);
    setColumnCount(columns);
}

void ProfileGrid::ShowLines(const QString& title, int width, const std::vector<std::string>& lines) {
    m_bEditable = false;
    Reset(1);
    // Read-only lines get no edit triggers, and the false m_bEditable makes edit() refuse any
    // other route.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalHeaderItem(0, new QTableWidgetItem(title));
    setColumnWidth(0, width);
    setRowCount(static_cast<int>(lines.size()));
    for (std::size_t r = 0; r < lines.size(); ++r)
        setItem(static_cast<int>(r), 0, new QTableWidgetItem(QString::fromStdString(lines[r])));
}

void ProfileGrid::ShowProfile(const std::vector<GridColumn>& columns, const std::vector<ProfileRow>& rows) {
    m_bEditable = true;
    Reset(static_cast<int>(columns.size()));
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    for (std::size_t c = 0; c < columns.size(); ++c) {
        setHorizontalHeaderItem(static_cast<int>(c),
                                new QTableWidgetItem(QString::fromStdString(columns[c].title)));
        setColumnWidth(static_cast<int>(c), columns[c].width);
    }
    SetRows(rows);
}

std::vector<ProfileRow> ProfileGrid::Rows() const {
    std::vector<ProfileRow> rows;
    for (int r = 0; r < rowCount(); ++r) {
        ProfileRow row;
        for (int c = 0; c < columnCount(); ++c) {
            QTableWidgetItem* cell = item(r, c);
            // A missing item reads as an empty string, so each row has exactly columnCount()
            // entries.
            row.push_back(cell ? cell->text().toStdString() : std::string());
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void ProfileGrid::SetRows(const std::vector<ProfileRow>& rows) {
    DiscardEdit();
    // Only the rows are removed; the columns, widths and headers stay.
    setRowCount(0);
    InsertRowsAt(0, rows);
}

std::vector<std::string> ProfileGrid::Titles() const {
    std::vector<std::string> titles;
    for (int c = 0; c < columnCount(); ++c) {
        QTableWidgetItem* header = horizontalHeaderItem(c);
        titles.push_back(header ? header->text().toStdString() : std::string());
    }
    return titles;
}

void ProfileGrid::SetTitle(int column, const std::string& title) {
    setHorizontalHeaderItem(column, new QTableWidgetItem(QString::fromStdString(title)));
}

std::vector<int> ProfileGrid::SelectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.push_back(index.row());
    // Sorting gives the ascending order that RemoveSelectedRows relies on.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void ProfileGrid::SelectOnly(const std::vector<std::size_t>& rows) {
    clearSelection();
    QItemSelection selection;
    for (std::size_t r : rows) {
        int row = static_cast<int>(r);
        // Each row is selected across every column; max(0, ...) keeps the end column from going
        // negative when there are no columns.
        selection.select(model()->index(row, 0), model()->index(row, std::max(0, columnCount() - 1)));
    }
    if (!rows.empty()) {
        QModelIndex first = model()->index(static_cast<int>(rows.front()), 0);
        // NoUpdate moves the current index without changing the selection; the rows are added to
        // the selection afterwards.
        selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
        scrollTo(first, QAbstractItemView::PositionAtTop);
    }
    selectionModel()->select(selection, QItemSelectionModel::Select);
}

void ProfileGrid::InsertRowsAt(int position, const std::vector<ProfileRow>& rows) {
    // For example, a position of -1 or rowCount() + 3 appends the rows at the end.
    if (position < 0 || position > rowCount())
        position = rowCount();
    for (const ProfileRow& row : rows) {
        insertRow(position);
        for (int c = 0; c < columnCount(); ++c) {
            std::size_t column = static_cast<std::size_t>(c);
            setItem(
                position, c,
                new QTableWidgetItem(column < row.size() ? QString::fromStdString(row[column]) : QString()));
        }
        ++position;
    }
}

void ProfileGrid::RemoveSelectedRows() {
    DiscardEdit();
    std::vector<int> rows = SelectedRows();
    // Rows are removed from the highest index down so the lower indexes stay valid, for example
    // row 5 before row 2 for {2, 5}.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        removeRow(*it);
}

void ProfileGrid::AppendTrailingRow() {
    int last = rowCount() - 1;
    // Nothing is added when the last row's first cell is missing or empty; an empty grid gets one
    // row.
    if (last >= 0 && (!item(last, 0) || item(last, 0)->text().isEmpty()))
        return;
    InsertRowsAt(rowCount(), {ProfileRow()});
}

void ProfileGrid::CommitEdit() {
    if (QWidget* editor = m_pDelegate->OpenEditor()) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void ProfileGrid::DiscardEdit() {
    if (QWidget* editor = m_pDelegate->OpenEditor())
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

bool ProfileGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    if (!m_bEditable)
        return false;
    bool opened = QTableWidget::edit(index, trigger, event);
    // A call made with NoEditTriggers returns without moving the caret or signalling EditStarted.
    if (!opened || trigger == QAbstractItemView::NoEditTriggers)
        return opened;
    // The view selects a line editor's whole text; the caret goes to the end instead, unless a typed
    // key opened the editor to replace the text.
    if (auto* line = qobject_cast<QLineEdit*>(m_pDelegate->OpenEditor());
        line && trigger != QAbstractItemView::AnyKeyPressed) {
        line->deselect();
        line->end(false);
    }
    emit EditStarted();
    return opened;
}

void ProfileGrid::mousePressEvent(QMouseEvent* event) {
    // The base handling runs first, so the selection and current cell are updated before
    // GridClicked.
    QTableWidget::mousePressEvent(event);
    if (m_bEditable && event->button() == Qt::LeftButton)
        emit GridClicked();
}

void ProfileGrid::MoveEditor(TabMove move) {
    QModelIndex from = currentIndex();
    // MoveCell gets the grid's size so it can choose the next cell, which is taken as a valid
    // cell.
    GridCell next = MoveCell({from.row(), from.column()}, move, rowCount(), columnCount());
    QModelIndex target = model()->index(next.row, next.column);
    setCurrentIndex(target);
    SelectOnly({static_cast<std::size_t>(next.row)});
    // SelectOnly makes column 0 current, so the target cell is made current again without touching
    // the selection.
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
    // QAbstractItemView::edit(index) calls the overridden edit with AllEditTriggers, so the caret
    // goes to the end and EditStarted is signalled.
    QAbstractItemView::edit(target);
}
