// Public: the list of the project page: read-only views (overview, project information) or the editable
// grid of a profile, with its cell editor.
#pragma once

#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <string>
#include <vector>

#include "desktop/GridColumns.h"
#include "desktop/GridNavigation.h"
#include "profile/ProfileRows.h"

/// The cell editor: Enter commits, Escape discards, losing the focus commits (an Escape has already
/// closed it), Tab, Shift+Tab and Ctrl+Tab commit and ask the grid to move on. The editor takes Ctrl+Tab
/// before any tab control can.
class CellEditorDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    /// The editor open now, or nullptr.
    QWidget* OpenEditor() const { return m_pEditor; }

  signals:
    void TabPressed(TabMove move);

  protected:
    bool eventFilter(QObject* object, QEvent* event) override;

  private:
    mutable QPointer<QWidget> m_pEditor;
};

class ProfileGrid : public QTableWidget {
    Q_OBJECT
  public:
    explicit ProfileGrid(QWidget* parent = nullptr);

    /// A read-only view of one column.
    void ShowLines(const QString& title, int width, const std::vector<std::string>& lines);
    /// The editable grid of a profile.
    void ShowProfile(const std::vector<GridColumn>& columns, const std::vector<ProfileRow>& rows);
    bool IsEditable() const { return m_bEditable; }

    std::vector<ProfileRow> Rows() const;
    void SetRows(const std::vector<ProfileRow>& rows);
    std::vector<std::string> Titles() const;
    void SetTitle(int column, const std::string& title);

    /// The selected rows, ascending.
    std::vector<int> SelectedRows() const;
    /// Deselects all rows, then selects `rows` (and makes the first current).
    void SelectOnly(const std::vector<std::size_t>& rows);
    /// Inserts `rows` before row `position`, in order; at the end when `position` is not a row.
    void InsertRowsAt(int position, const std::vector<ProfileRow>& rows);
    void RemoveSelectedRows();
    /// An empty row at the end, unless the last row's first cell is empty.
    void AppendTrailingRow();

    /// The open cell editor's text goes into its cell; the editor closes.
    void CommitEdit();
    /// The open cell editor closes without changing its cell.
    void DiscardEdit();
    /// The open cell editor (a QLineEdit), or nullptr.
    QWidget* OpenEditor() const { return m_pDelegate->OpenEditor(); }

  signals:
    /// The cell editor opened (double click, F2, typing, Tab).
    void EditStarted();
    /// A left click in the rows of the editable grid.
    void GridClicked();

  protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    void MoveEditor(TabMove move);
    void Reset(int columns);

    CellEditorDelegate* m_pDelegate;
    bool m_bEditable = false;
};
