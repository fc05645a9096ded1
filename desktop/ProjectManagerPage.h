// Public: the project management page: the project tree, the overview and project information, the
// editable profile grid with its buttons, and the project and import commands.
#pragma once

#include <QWidget>
#include <string>

#include "desktop/Page.h"
#include "desktop/RowClipboard.h"
#include "profile/ProfileRecords.h"

class CProjectLists;
class ProfileGrid;
class Prompts;
class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

/// Controls carry object names for tests and accessible names for assistive tools. Unsaved grid edits
/// (the modified flag) are guarded on every way out: another tree item, New Project, another page, and
/// closing the window ("Do you want to save?" with Yes, No, Cancel).
class ProjectManagerPage : public QWidget, public Page {
    Q_OBJECT
  public:
    ProjectManagerPage(CProjectLists& lists, Prompts& prompts, QWidget* parent = nullptr);
    ~ProjectManagerPage() override;

    bool MayLeave() override;
    void PageHidden() override;
    void PageShown() override;

    /// True while the grid holds edits that are not saved.
    bool IsModified() const { return m_bModified; }
    /// Selects the tree item of a project's profile (as a click does).
    void SelectProfile(const std::string& project, ProfileKind kind);

  private:
    enum class View { Overview, Information, Grid };

    void BuildTree(const std::string& selectProject);
    void OnCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void ShowItem(QTreeWidgetItem* item);
    void ShowOverview();
    void ShowInformation(const std::string& project);
    void ShowGrid();
    void ShowGridControls(bool shown);
    void SetModified(bool modified);
    /// The guard of MayLeaveEdits; when the operator may go on, the edits are saved or dropped and the
    /// modified flag is down.
    bool ResolveEdits();
    /// Validates and writes the grid; on failure the failing rows are selected and the flag stays.
    bool SaveGrid();
    std::string SelectedProject() const;

    void OnTreeMenu(const QPoint& position);
    void OnRowsMenu(const QPoint& position);
    void OnHeaderMenu(const QPoint& position);
    void OnGridClicked();
    void OnEditStarted();
    void OnNewProject();
    void OnEditProject();
    void OnDeleteProject();
    void OnDeleteAllProjects();
    void OnImportProfile();
    void OnInsertRows();
    void OnDeleteRows();
    void OnRenameTitle();
    void OnSort(int column);
    void OnCopyRows();
    void OnPasteRows();
    void OnSearch();
    void OnSave();
    void SaveColumnWidths();

    CProjectLists& m_Lists;
    Prompts& m_Prompts;
    QTreeWidget* m_pTree;
    ProfileGrid* m_pGrid;
    QLineEdit* m_pSearch;
    QPushButton* m_pNewProject;
    QPushButton* m_pSearchButton;
    QPushButton* m_pCopy;
    QPushButton* m_pPaste;
    QPushButton* m_pDeleteRows;
    QPushButton* m_pSave;
    QMenu* m_pTreeMenu;
    QMenu* m_pRowsMenu;
    QMenu* m_pHeaderMenu;
    QAction* m_pNewProjectAction;
    QAction* m_pDeleteAllAction;
    QAction* m_pEditProjectAction;
    QAction* m_pDeleteProjectAction;
    QAction* m_pImportAction;
    QAction* m_pInsertRowAction;
    QAction* m_pDeleteRowAction;
    QAction* m_pRenameTitleAction;

    View m_View = View::Overview;
    std::string m_sGridProject;  // the project whose profile the grid shows
    ProfileKind m_GridKind = ProfileKind::Player;
    int m_nTitleColumn = -1;  // the column of the last "Rename Title" menu
    bool m_bModified = false;
    RowClipboard m_Clipboard;
};
