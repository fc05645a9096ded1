/*
 * Runs the project page: a tree of projects on the left and, on the right, one ProfileGrid that
 * serves three views. The root item shows overview lines, a project item shows information lines,
 * and a profile item shows the editable rows of that project's player or content profile. Every
 * tree change goes through OnCurrentItemChanged, which commits any open editor and calls
 * ResolveEdits before ShowItem picks the view. m_View, m_sGridProject and m_GridKind record what
 * the grid shows, and the grid commands check them. Grid edits raise the modified flag, which
 * enables Save; SaveGrid writes the rows into the entries CProjectLists holds. Project commands go
 * through ProjectDialog or CProjectLists and then rebuild the tree.
 */
#include "desktop/ProjectManagerPage.h"

#include <QAction>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "desktop/GridColumns.h"
#include "desktop/ProfileGrid.h"
#include "desktop/ProjectDialog.h"
#include "desktop/ProjectViews.h"
#include "desktop/Prompts.h"
#include "desktop/QuillmarkTexts.h"
#include "desktop/RowSearch.h"
#include "desktop/UnsavedChanges.h"
#include "profile/CClientProfile.h"
#include "profile/CContentProfile.h"
#include "profile/CProjectLists.h"
#include "profile/ProfileImport.h"
#include "profile/ProfilePaths.h"

namespace {

// Widths handed to ShowLines for the overview and the information view.
constexpr int kOverviewWidth = 680;
constexpr int kInformationWidth = 630;
// The search field takes as many characters as the grid's search always has.
constexpr int kMaxSearchChars = 1023;

constexpr int kProjectRole = Qt::UserRole;      // a project item's name (UTF-8 exact)
constexpr int kProfileRole = Qt::UserRole + 1;  // a profile item's ProfileKind

// QSettings key for the start folder of the import file dialog; OnImportProfile writes the folder
// of each chosen file back under it.
const char* kImportFolderKey = "folders/import";

// Player and content grids keep their widths under separate keys, so resizing one kind's columns
// leaves the other's alone; any kind other than Player uses the content key.
QString WidthsKey(ProfileKind kind) {
    return kind == ProfileKind::Player ? "grid/playerColumnWidths" : "grid/contentColumnWidths";
}

QPushButton* MakeButton(const char* text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAccessibleName(QString(text));
    return button;
}

QAction* MakeAction(const char* text, const char* name, QObject* parent) {
    auto* action = new QAction(text, parent);
    action->setObjectName(name);
    return action;
}

}  // namespace

// Every control and action is created with the page as its parent, so Qt deletes them together
// with the page.
ProjectManagerPage::ProjectManagerPage(CProjectLists& lists, Prompts& prompts, QWidget* parent)
    : QWidget(parent),
      m_Lists(lists),
      m_Prompts(prompts),
      m_pTree(new QTreeWidget(this)),
      m_pGrid(new ProfileGrid(this)),
      m_pSearch(new QLineEdit(this)),
      m_pNewProject(MakeButton(qmtext::kNewProjectButton, "newProjectButton", this)),
      m_pSearchButton(MakeButton(qmtext::kSearchButton, "searchButton", this)),
      m_pCopy(MakeButton(qmtext::kCopyRowsButton, "copyRowsButton", this)),
      m_pPaste(MakeButton(qmtext::kPasteRowsButton, "pasteRowsButton", this)),
      m_pDeleteRows(MakeButton(qmtext::kDeleteRowsButton, "deleteRowsButton", this)),
      m_pSave(MakeButton(qmtext::kSaveButton, "saveButton", this)),
      m_pTreeMenu(new QMenu(this)),
      m_pRowsMenu(new QMenu(this)),
      m_pHeaderMenu(new QMenu(this)),
      m_pNewProjectAction(MakeAction(qmtext::kMenuNewProject, "newProjectAction", this)),
      m_pDeleteAllAction(MakeAction(qmtext::kMenuDeleteAllProjects, "deleteAllProjectsAction", this)),
      m_pEditProjectAction(MakeAction(qmtext::kMenuEditProject, "editProjectAction", this)),
      m_pDeleteProjectAction(MakeAction(qmtext::kMenuDeleteProject, "deleteProjectAction", this)),
      m_pImportAction(MakeAction(qmtext::kMenuImportProfile, "importProfileAction", this)),
      m_pInsertRowAction(MakeAction(qmtext::kMenuInsertRow, "insertRowAction", this)),
      m_pDeleteRowAction(MakeAction(qmtext::kMenuDeleteRow, "deleteRowAction", this)),
      m_pRenameTitleAction(MakeAction(qmtext::kMenuRenameTitle, "renameTitleAction", this)) {
    setObjectName("projectPage");
    m_pTree->setObjectName("projectTree");
    m_pTree->setAccessibleName("Projects");
    m_pTree->setHeaderHidden(true);
    // Custom menu policies make the tree, grid and header emit customContextMenuRequested, which
    // the OnTreeMenu, OnRowsMenu and OnHeaderMenu slots handle.
    m_pTree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_pGrid->setObjectName("projectList");
    m_pGrid->setAccessibleName("Project list");
    m_pGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    m_pGrid->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    m_pSearch->setObjectName("searchEdit");
    m_pSearch->setAccessibleName("Search text");
    m_pSearch->setMaxLength(kMaxSearchChars);
    m_pSearch->setClearButtonEnabled(true);
    m_pTreeMenu->setObjectName("treeMenu");
    m_pRowsMenu->setObjectName("rowsMenu");
    m_pHeaderMenu->setObjectName("headerMenu");
    // The rows and header menus hold fixed actions; OnTreeMenu refills the tree menu each time,
    // according to the kind of item clicked.
    m_pRowsMenu->addAction(m_pInsertRowAction);
    m_pRowsMenu->addAction(m_pDeleteRowAction);
    m_pHeaderMenu->addAction(m_pRenameTitleAction);

    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(m_pTree);
    leftLayout->addWidget(m_pNewProject);
    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(m_pGrid);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pSearch, 1);
    for (QPushButton* button : {m_pSearchButton, m_pCopy, m_pPaste, m_pDeleteRows, m_pSave})
        buttons->addWidget(button);
    rightLayout->addLayout(buttons);
    auto* splitter = new QSplitter(this);
    splitter->addWidget(left);
    splitter->addWidget(right);
    // The right side takes any extra width; the splitter starts at 220 and 700 pixels.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 700});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter);

    // This is the only path by which a tree selection changes the view; BuildTree blocks it and
    // calls ShowItem itself.
    connect(m_pTree, &QTreeWidget::currentItemChanged, this, &ProjectManagerPage::OnCurrentItemChanged);
    connect(m_pTree, &QTreeWidget::customContextMenuRequested, this, &ProjectManagerPage::OnTreeMenu);
    connect(m_pGrid, &QWidget::customContextMenuRequested, this, &ProjectManagerPage::OnRowsMenu);
    connect(m_pGrid->horizontalHeader(), &QWidget::customContextMenuRequested, this,
            &ProjectManagerPage::OnHeaderMenu);
    // Qt sends sectionPressed before sectionClicked, so an open editor is discarded before OnSort
    // reads the rows.
    connect(m_pGrid->horizontalHeader(), &QHeaderView::sectionPressed, m_pGrid, &ProfileGrid::DiscardEdit);
    connect(m_pGrid->horizontalHeader(), &QHeaderView::sectionClicked, this, &ProjectManagerPage::OnSort);
    // Every resize stores the widths; ShowGrid blocks header signals while it loads columns, so
    // loading stored widths does not write them straight back.
    connect(m_pGrid->horizontalHeader(), &QHeaderView::sectionResized, this,
            &ProjectManagerPage::SaveColumnWidths);
    connect(m_pGrid, &ProfileGrid::GridClicked, this, &ProjectManagerPage::OnGridClicked);
    connect(m_pGrid, &ProfileGrid::EditStarted, this, &ProjectManagerPage::OnEditStarted);
    connect(m_pNewProject, &QPushButton::clicked, this, &ProjectManagerPage::OnNewProject);
    connect(m_pSearchButton, &QPushButton::clicked, this, &ProjectManagerPage::OnSearch);
    connect(m_pSearch, &QLineEdit::returnPressed, this, &ProjectManagerPage::OnSearch);
    connect(m_pCopy, &QPushButton::clicked, this, &ProjectManagerPage::OnCopyRows);
    connect(m_pPaste, &QPushButton::clicked, this, &ProjectManagerPage::OnPasteRows);
    connect(m_pDeleteRows, &QPushButton::clicked, this, &ProjectManagerPage::OnDeleteRows);
    connect(m_pSave, &QPushButton::clicked, this, &ProjectManagerPage::OnSave);
    connect(m_pNewProjectAction, &QAction::triggered, this, &ProjectManagerPage::OnNewProject);
    connect(m_pDeleteAllAction, &QAction::triggered, this, &ProjectManagerPage::OnDeleteAllProjects);
    connect(m_pEditProjectAction, &QAction::triggered, this, &ProjectManagerPage::OnEditProject);
    connect(m_pDeleteProjectAction, &QAction::triggered, this, &ProjectManagerPage::OnDeleteProject);
    connect(m_pImportAction, &QAction::triggered, this, &ProjectManagerPage::OnImportProfile);
    connect(m_pInsertRowAction, &QAction::triggered, this, &ProjectManagerPage::OnInsertRows);
    connect(m_pDeleteRowAction, &QAction::triggered, this, &ProjectManagerPage::OnDeleteRows);
    connect(m_pRenameTitleAction, &QAction::triggered, this, &ProjectManagerPage::OnRenameTitle);

    // WidgetWithChildrenShortcut limits the key to focus inside this page; the checks make it do
    // nothing outside the grid view or while there is nothing to save.
    auto* save = new QShortcut(QKeySequence::Save, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(save, &QShortcut::activated, this, [this] {
        if (m_pSave->isVisible() && m_pSave->isEnabled())
            OnSave();
    });
    // The search field is visible only in the grid view, so Find does nothing in the overview or
    // information view.
    auto* find = new QShortcut(QKeySequence::Find, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        if (m_pSearch->isVisible()) {
            m_pSearch->setFocus();
            m_pSearch->selectAll();
        }
    });
    // New works in every view; OnNewProject resolves unsaved edits itself.
    auto* create = new QShortcut(QKeySequence::New, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(create, &QShortcut::activated, this, &ProjectManagerPage::OnNewProject);
    // WidgetShortcut binds Delete to the grid alone, so the key fires only while the grid has
    // focus, not in the search field or the tree.
    auto* remove = new QShortcut(QKeySequence::Delete, m_pGrid, nullptr, nullptr, Qt::WidgetShortcut);
    connect(remove, &QShortcut::activated, this, [this] {
        if (m_View == View::Grid)
            OnDeleteRows();
    });

    // The page starts with Save and Paste disabled and the root selected, which shows the
    // overview.
    SetModified(false);
    m_pPaste->setEnabled(false);
    BuildTree({});
}

ProjectManagerPage::~ProjectManagerPage() {
    // The controls outlive this part of the object and signal while they are torn down (the tree's
    // current item, the header's section sizes); none of that may reach the page any more.
    for (QObject* child : findChildren<QObject*>())
        QObject::disconnect(child, nullptr, this, nullptr);
}

// ---- views ----

void ProjectManagerPage::BuildTree(const std::string& selectProject) {
    // Blocking the tree stops currentItemChanged while items are cleared and added, so
    // OnCurrentItemChanged never commits, prompts or shows anything for a half-built tree;
    // ShowItem runs once at the end.
    QSignalBlocker blocker(m_pTree);
    m_pTree->clear();
    auto* root = new QTreeWidgetItem(m_pTree, {qmtext::kTreeRoot});
    QTreeWidgetItem* selected = root;
    // Each project gets exactly two children, player first and content second; SelectProfile picks
    // them by index 0 and 1, and ShowItem reads their kind from kProfileRole.
    for (const _PROJECT_INFO& project : m_Lists.Projects()) {
        auto* item = new QTreeWidgetItem(root, {QString::fromStdString(project.name)});
        item->setData(0, kProjectRole, QString::fromStdString(project.name));
        for (ProfileKind kind : {ProfileKind::Player, ProfileKind::Content}) {
            auto* profile = new QTreeWidgetItem(
                item, {kind == ProfileKind::Player ? qmtext::kPlayerProfile : qmtext::kContentProfile});
            profile->setData(0, kProfileRole, static_cast<int>(kind));
        }
        item->setExpanded(true);
        // The check on `selected == root` keeps the first project of a repeated name; an empty
        // `selectProject` leaves the root selected.
        if (!selectProject.empty() && project.name == selectProject && selected == root)
            selected = item;
    }
    root->setExpanded(true);
    m_pTree->setCurrentItem(selected);
    ShowItem(selected);
}

// Climbs from a childless profile item to its project. A project item stops at once, and the root
// has no parent, so it yields an empty string. For example, "Content Profile" under Alpha climbs
// to Alpha and returns "Alpha".
std::string ProjectManagerPage::SelectedProject() const {
    QTreeWidgetItem* item = m_pTree->currentItem();
    while (item && item->parent() && item->childCount() == 0)
        item = item->parent();
    return item && item->parent() ? item->data(0, kProjectRole).toString().toStdString() : std::string();
}

// A null current item has nothing to show.
void ProjectManagerPage::OnCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
    if (!current)
        return;
    // Committing first puts the text of an open editor into the rows that ResolveEdits may save.
    m_pGrid->CommitEdit();
    if (!ResolveEdits()) {
        // A cancelled leave puts the previous item back with signals blocked, so this handler does
        // not run again and the grid keeps its view and edits.
        QSignalBlocker blocker(m_pTree);
        m_pTree->setCurrentItem(previous);
        return;
    }
    ShowItem(current);
}

// The kind comes from the item's parent and child count; root and project items show lines, and
// only profile items fall through to the grid.
void ProjectManagerPage::ShowItem(QTreeWidgetItem* item) {
    switch (KindOfTreeItem(item->parent() != nullptr, item->childCount())) {
        case TreeKind::Root:
            ShowOverview();
            return;
        case TreeKind::Project:
            ShowInformation(SelectedProject());
            return;
        case TreeKind::Profile:
            break;
    }
    std::string project = SelectedProject();
    if (!IsSafeProjectName(project)) {
        // A hand-edited main profile may name a project that no folder can hold.
        m_Prompts.Warn(qmtext::kProjectNameNotAFolder);
        ShowInformation(project);
        return;
    }
    // Opening a profile clears the search text and the row clipboard, so rows copied in one
    // profile cannot be pasted into another.
    m_sGridProject = project;
    m_GridKind = static_cast<ProfileKind>(item->data(0, kProfileRole).toInt());
    m_pSearch->clear();
    m_Clipboard.Clear();
    m_pPaste->setEnabled(false);
    ShowGrid();
}

void ProjectManagerPage::ShowOverview() {
    m_View = View::Overview;
    ShowGridControls(false);
    m_pGrid->ShowLines(qmtext::kProjectOverview, kOverviewWidth, OverviewRows(m_Lists.Projects()));
}

void ProjectManagerPage::ShowInformation(const std::string& project) {
    m_View = View::Information;
    ShowGridControls(false);
    // Projects() and Data() are read at the same index; an unknown project (index below zero)
    // shows the heading with no rows.
    int index = m_Lists.IndexOf(project);
    std::vector<std::string> rows;
    if (index >= 0) {
        auto i = static_cast<std::size_t>(index);
        rows = InformationRows(m_Lists.Projects()[i], m_Lists.Data()[i]);
    }
    m_pGrid->ShowLines(qmtext::kProjectInformation, kInformationWidth, rows);
}

// The columns come from the summary read out of the profile file. Stored widths then replace
// defaults position by position, but only where a width is positive. For example, stored [120, 0]
// over three columns sets column 0 to 120 and leaves columns 1 and 2 at their defaults.
void ProjectManagerPage::ShowGrid() {
    m_View = View::Grid;
    std::string path = ProfileFilePath(m_Lists.ProgramFolder(), m_sGridProject, m_GridKind);
    ProfileSummary summary;
    if (m_GridKind == ProfileKind::Player)
        CClientProfile().ReadSummary(path, summary);
    else
        CContentProfile().ReadSummary(path, summary);
    std::vector<GridColumn> columns = GridColumnsOf(m_GridKind, summary);
    QVariantList widths = QSettings().value(WidthsKey(m_GridKind)).toList();
    for (std::size_t c = 0; c < columns.size() && c < static_cast<std::size_t>(widths.size()); ++c) {
        int width = widths[static_cast<int>(c)].toInt();
        if (width > 0)
            columns[c].width = width;
    }
    // A project without entries in memory shows an empty grid.
    const _QM_PROJECT* entries = m_Lists.DataOf(m_sGridProject);
    {
        // Blocked so the resizes done by ShowProfile do not reach SaveColumnWidths.
        QSignalBlocker blocker(m_pGrid->horizontalHeader());
        m_pGrid->ShowProfile(columns, entries ? RowsOf(m_GridKind, *entries) : std::vector<ProfileRow>());
    }
    ShowGridControls(true);
}

// Leaving the grid view hides the grid's buttons and search and also discards an open editor.
void ProjectManagerPage::ShowGridControls(bool shown) {
    for (QWidget* control : std::initializer_list<QWidget*>{m_pSave, m_pDeleteRows, m_pPaste, m_pCopy,
                                                            m_pSearch, m_pSearchButton})
        control->setVisible(shown);
    if (!shown)
        m_pGrid->DiscardEdit();
}

// Widths are saved only in the grid view, for every column of the current kind, under that kind's
// key.
void ProjectManagerPage::SaveColumnWidths() {
    if (m_View != View::Grid)
        return;
    QVariantList widths;
    for (int c = 0; c < m_pGrid->columnCount(); ++c)
        widths.append(m_pGrid->columnWidth(c));
    QSettings().setValue(WidthsKey(m_GridKind), widths);
}

// Setting the current item emits currentItemChanged, so unsaved edits are resolved just as on a
// click. A name with no matching project item, or with an item lacking both profile children,
// changes nothing.
void ProjectManagerPage::SelectProfile(const std::string& project, ProfileKind kind) {
    QTreeWidgetItem* root = m_pTree->topLevelItem(0);
    for (int i = 0; root && i < root->childCount(); ++i) {
        QTreeWidgetItem* item = root->child(i);
        if (item->data(0, kProjectRole).toString().toStdString() == project && item->childCount() == 2) {
            m_pTree->setCurrentItem(item->child(kind == ProfileKind::Player ? 0 : 1));
            return;
        }
    }
}

// ---- the modified flag and saving ----

void ProjectManagerPage::SetModified(bool modified) {
    // The Save button and the Ctrl+S shortcut both follow this flag.
    m_bModified = modified;
    m_pSave->setEnabled(modified);
}

bool ProjectManagerPage::ResolveEdits() {
    // ShowGrid, the second callback, rebuilds the grid from the entries in memory and so drops any
    // edits held only in the grid.
    bool goOn = MayLeaveEdits(
        m_bModified, m_Prompts, [this] { return SaveGrid(); }, [this] { ShowGrid(); });
    // Going on also disables Paste; the clipboard keeps its rows.
    if (goOn) {
        SetModified(false);
        m_pPaste->setEnabled(false);
    }
    return goOn;
}

// Returns true only when the rows were written. A project with no entries in memory returns false
// without a warning.
bool ProjectManagerPage::SaveGrid() {
    m_pGrid->CommitEdit();
    _QM_PROJECT* entries = m_Lists.DataOf(m_sGridProject);
    if (!entries)
        return false;
    // SaveProfileRows takes the entries by reference; this copy lets a failed write put them back.
    const _QM_PROJECT before = *entries;
    RowValidation validation;
    SaveRowsResult result =
        SaveProfileRows(m_GridKind, m_Lists.ProgramFolder(), m_sGridProject, *entries, m_pGrid->Rows(),
                        DescriptionTitles(m_GridKind, m_pGrid->Titles()), validation);
    switch (result) {
        case SaveRowsResult::Saved:
            SetModified(false);
            return true;
        case SaveRowsResult::Invalid:
            // Invalid rows are selected and every message is shown; the flag stays up so the
            // operator can correct the rows.
            m_pGrid->SelectOnly(validation.failedRows);
            for (const std::string& message : validation.messages)
                m_Prompts.Warn(QString::fromStdString(message));
            return false;
        case SaveRowsResult::WriteFailed:
        default:
            // The edits stay in the grid only: memory keeps what the file holds.
            *entries = before;
            m_Prompts.Warn(qmtext::kSaveFailed);
            return false;
    }
}

// Failures are already reported inside SaveGrid, so the result is not needed here.
void ProjectManagerPage::OnSave() {
    SaveGrid();
}

// ---- the page interface ----

bool ProjectManagerPage::MayLeave() {
    // Committing first makes the text of an open editor part of what ResolveEdits saves.
    m_pGrid->CommitEdit();
    return ResolveEdits();
}

// Hiding the page drops the selection, search text and copied rows; the rows and the modified flag
// stay.
void ProjectManagerPage::PageHidden() {
    m_pGrid->clearSelection();
    m_pPaste->setEnabled(false);
    m_pSearch->clear();
    m_Clipboard.Clear();
}

void ProjectManagerPage::PageShown() {
    // Another page may have changed the project (its status period).
    if (m_View == View::Information)
        ShowInformation(SelectedProject());
}

// ---- tree commands ----

void ProjectManagerPage::OnTreeMenu(const QPoint& position) {
    // No tree menu appears while the grid holds unsaved edits, so Edit, Delete, Delete All and
    // Import never run over them. Making the clicked item current shows that item first.
    QTreeWidgetItem* item = m_pTree->itemAt(position);
    if (!item || m_bModified)
        return;
    m_pTree->setCurrentItem(item);
    m_pTreeMenu->clear();
    switch (KindOfTreeItem(item->parent() != nullptr, item->childCount())) {
        case TreeKind::Root:
            m_pTreeMenu->addActions({m_pNewProjectAction, m_pDeleteAllAction});
            break;
        case TreeKind::Project:
            m_pTreeMenu->addActions({m_pEditProjectAction, m_pDeleteProjectAction});
            break;
        case TreeKind::Profile:
            m_pTreeMenu->addAction(m_pImportAction);
            break;
    }
    m_pTreeMenu->popup(m_pTree->viewport()->mapToGlobal(position));
}

void ProjectManagerPage::OnNewProject() {
    m_pGrid->CommitEdit();
    if (!ResolveEdits())
        return;
    // An empty old name makes the dialog create a project; the tree is rebuilt with the new
    // project selected.
    ProjectDialog dialog(m_Lists, m_Prompts, {}, this);
    if (dialog.exec() == QDialog::Accepted)
        BuildTree(dialog.ProjectName());
}

void ProjectManagerPage::OnEditProject() {
    std::string project = SelectedProject();
    if (project.empty())
        return;
    // After a rename the tree is rebuilt and selects the project under its new name.
    ProjectDialog dialog(m_Lists, m_Prompts, project, this);
    if (dialog.exec() == QDialog::Accepted)
        BuildTree(dialog.ProjectName());
}

void ProjectManagerPage::OnDeleteProject() {
    std::string project = SelectedProject();
    if (project.empty())
        return;
    // For a project named Alpha the question reads as kAskDeleteProject followed by ` "Alpha" ?`.
    QString question = QString("%1 \"%2\" ?").arg(qmtext::kAskDeleteProject, QString::fromStdString(project));
    if (m_Prompts.AskYesNo(question) != Prompts::Answer::Yes)
        return;
    // When deletion fails, the tree stays as it was.
    if (!m_Lists.Delete(project)) {
        m_Prompts.Warn(qmtext::kSaveFailed);
        return;
    }
    BuildTree({});
}

void ProjectManagerPage::OnDeleteAllProjects() {
    if (m_Prompts.AskYesNo(qmtext::kAskDeleteAll) != Prompts::Answer::Yes)
        return;
    if (!m_Lists.DeleteAll()) {
        m_Prompts.Warn(qmtext::kSaveFailed);
        return;
    }
    BuildTree({});
}

void ProjectManagerPage::OnImportProfile() {
    // Import acts on the grid's project and kind, so it needs the grid view.
    if (m_View != View::Grid)
        return;
    QSettings settings;
    QString file = m_Prompts.OpenFile(qmtext::kImportTitle, settings.value(kImportFolderKey).toString(),
                                      qmtext::kIniFilter);
    if (file.isEmpty())
        return;
    // The folder is remembered even if the operator then cancels the choice.
    settings.setValue(kImportFolderKey, QFileInfo(file).absolutePath());
    int choice = m_Prompts.Choose(qmtext::kImportTitle, qmtext::kImportQuestion,
                                  {qmtext::kReplace, qmtext::kMerge, qmtext::kCancel});
    // Index 0 is Replace and 1 is Merge; Cancel (2) and a closed box (-1) stop here.
    if (choice != 0 && choice != 1)
        return;
    _QM_PROJECT* entries = m_Lists.DataOf(m_sGridProject);
    if (!entries)
        return;
    ImportMode mode = choice == 0 ? ImportMode::Replace : ImportMode::Merge;
    switch (ImportProfile(mode, m_GridKind, file.toStdString(), m_Lists.ProgramFolder(), m_sGridProject,
                          *entries)) {
        case ImportResult::FormatIncorrect:
            m_Prompts.Warn(kProfileFormatIncorrect);
            return;
        case ImportResult::CopyFailed:
            m_Prompts.Warn(kImportFailed);
            return;
        case ImportResult::WriteFailed:
            m_Prompts.Warn(qmtext::kSaveFailed);
            return;
        case ImportResult::Replaced:
            m_Prompts.Inform(kImportSucceeded);
            // A replace reloads the grid from the entries in memory.
            ShowGrid();
            return;
        case ImportResult::Merged:
            ShowGrid();
            // The merged rows are in memory now; until they are written the grid holds unsaved edits.
            SetModified(true);
            // If this save fails, the flag stays up and the merged rows wait in the grid.
            SaveGrid();
            return;
    }
}

// ---- grid commands ----

void ProjectManagerPage::OnGridClicked() {
    m_pGrid->AppendTrailingRow();
}

void ProjectManagerPage::OnEditStarted() {
    // The flag goes up as soon as an editor opens, so leaving with an editor still open asks
    // whether to save.
    SetModified(true);
    m_pGrid->AppendTrailingRow();
}

void ProjectManagerPage::OnRowsMenu(const QPoint& position) {
    // The rows menu appears only in the grid view and over a selection.
    if (m_View != View::Grid || m_pGrid->SelectedRows().empty())
        return;
    m_pRowsMenu->popup(m_pGrid->viewport()->mapToGlobal(position));
}

void ProjectManagerPage::OnHeaderMenu(const QPoint& position) {
    int column = m_pGrid->horizontalHeader()->logicalIndexAt(position);
    // Only description columns offer Rename Title. The column is kept for OnRenameTitle because
    // the action carries no position.
    if (m_View != View::Grid || column < FirstDescriptionColumn(m_GridKind))
        return;
    m_nTitleColumn = column;
    m_pHeaderMenu->popup(m_pGrid->horizontalHeader()->mapToGlobal(position));
}

void ProjectManagerPage::OnInsertRows() {
    // Inserts one empty row for each selected row, at the first row SelectedRows returns; for
    // example, a selection of {3, 4, 5} inserts three empty rows at row 3.
    std::vector<int> selected = m_pGrid->SelectedRows();
    if (m_View != View::Grid || selected.empty())
        return;
    m_pGrid->CommitEdit();
    m_pGrid->InsertRowsAt(selected.front(), std::vector<ProfileRow>(selected.size()));
    SetModified(true);
}

void ProjectManagerPage::OnDeleteRows() {
    if (m_View != View::Grid)
        return;
    m_pGrid->RemoveSelectedRows();
    SetModified(true);
}

void ProjectManagerPage::OnRenameTitle() {
    std::vector<std::string> titles = m_pGrid->Titles();
    // The stored column is checked against the current titles before it is used as an index.
    if (m_View != View::Grid || m_nTitleColumn < 0 || m_nTitleColumn >= static_cast<int>(titles.size()))
        return;
    std::string old = titles[static_cast<std::size_t>(m_nTitleColumn)];
    QString text = QString::fromStdString(old);
    if (!m_Prompts.AskText(qmtext::kEditTitle, qmtext::kTitleField, text))
        return;
    // At most 255 UTF-16 characters are kept before the conversion to UTF-8.
    std::string title = text.left(255).toStdString();
    if (title == old)
        return;
    // CheckColumnTitle returns an empty string for an accepted title and a message otherwise.
    if (std::string refusal = CheckColumnTitle(title); !refusal.empty()) {
        m_Prompts.Warn(QString::fromStdString(refusal));
        return;
    }
    m_pGrid->SetTitle(m_nTitleColumn, title);
    SetModified(true);
}

void ProjectManagerPage::OnSort(int column) {
    if (m_View != View::Grid || column < 0)
        return;
    // The sort works on a copy; the grid is replaced and marked modified only when the order
    // changed, so a click on an already sorted column changes nothing.
    std::vector<ProfileRow> rows = m_pGrid->Rows();
    std::vector<ProfileRow> sorted = rows;
    SortRowsByColumn(sorted, static_cast<std::size_t>(column));
    if (sorted == rows)
        return;
    m_pGrid->SetRows(sorted);
    SetModified(true);
}

void ProjectManagerPage::OnCopyRows() {
    m_pGrid->CommitEdit();
    std::vector<int> selected = m_pGrid->SelectedRows();
    if (selected.empty())
        return;
    // Rows are copied in the order SelectedRows returns them, and RowClipboard keeps the kind with
    // them.
    std::vector<ProfileRow> all = m_pGrid->Rows(), rows;
    for (int row : selected)
        rows.push_back(all[static_cast<std::size_t>(row)]);
    m_Clipboard.Copy(m_GridKind, rows);
    m_pPaste->setEnabled(true);
}

void ProjectManagerPage::OnPasteRows() {
    m_pGrid->CommitEdit();
    std::vector<int> selected = m_pGrid->SelectedRows();
    // With no row selected the rows go to the end.
    m_pGrid->InsertRowsAt(selected.empty() ? -1 : selected.front(), m_Clipboard.TakeForPaste());
    m_pGrid->clearSelection();
    SetModified(true);
    m_pPaste->setEnabled(false);
}

void ProjectManagerPage::OnSearch() {
    m_pGrid->CommitEdit();
    // The characters searched in each column depend on the grid's kind.
    RowSearchResult result =
        SearchRows(m_pSearch->text().toStdString(), m_pGrid->Rows(), SearchedColumnChars(m_GridKind));
    // With no search key the selection is left as it was.
    if (result.status == RowSearchStatus::NoKey) {
        m_Prompts.Inform(qmtext::kNoSearchKey);
        return;
    }
    // The old selection is cleared before results are shown, so a search with no results leaves
    // nothing selected.
    m_pGrid->clearSelection();
    if (result.status == RowSearchStatus::NoResults) {
        m_Prompts.Inform(qmtext::kNoResults);
        return;
    }
    m_pGrid->SelectOnly(result.rows);
}
