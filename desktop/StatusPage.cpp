/*
 * Builds the player status page, which lists each player's connection mark, hostname, log time and
 * descriptions for one project and day, with summary lines below. Project changes, day changes,
 * the Refresh button and F5 all go through Refresh. Refresh cancels older worker jobs and tags the
 * new one with a generation number, so only the newest result reaches Apply. m_Jobs owns every
 * unfinished job and drives the busy state of the buttons and cursor. Search, Export and ExportCsv
 * read the rows back from the list itself.
 */
#include "desktop/StatusPage.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QShortcut>
#include <QTreeWidget>

#include "report/CsvTable.h"
#include "desktop/Prompts.h"
#include "desktop/QuillmarkTexts.h"
#include "desktop/ReportChoiceDialog.h"
#include "desktop/ReportLists.h"
#include "desktop/ReportTexts.h"
#include "desktop/RowSearch.h"
#include "desktop/WorkerJob.h"
#include "profile/CProjectLists.h"
#include "profile/ProfilePaths.h"
#include "report/StatusText.h"

namespace {

// Column positions of m_pStatus; the order matches the headers built in BuildColumns and the cells
// made in Apply.
enum Column { kMark, kHost, kLogTime, kDesc1, kDesc2, kDesc3 };

/// The 35 x 14 marks of the status column: red for a disconnected player, green for a connected one.
QIcon StatusMark(bool connected) {
    QPixmap pixmap(35, 14);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(connected ? QColor(40, 160, 70) : QColor(200, 40, 40));
    painter.drawEllipse(QRect(11, 0, 13, 13));
    return QIcon(pixmap);
}

QString DayFolderOf(QDate day) {
    // The C locale keeps the month name independent of the system language, so the key for a given
    // day is stable.
    return QLocale::c().toString(day, "yyyy MMMM dd");
}

}  // namespace

// Appends the suffix only when the chosen name has none, so "report" becomes "report.txt" while
// "report.log" is kept.
QString WithDefaultSuffix(const QString& path, const QString& suffix) {
    return QFileInfo(path).suffix().isEmpty() ? path + suffix : path;
}

StatusPage::StatusPage(CProjectLists& lists, Prompts& prompts, QWidget* parent)
    : QWidget(parent),
      m_Lists(lists),
      m_Prompts(prompts),
      m_pProject(new QComboBox(this)),
      m_pDay(new QDateEdit(QDate::currentDate(), this)),
      m_pPeriod(new QLineEdit(this)),
      m_pSearch(new QLineEdit(this)),
      m_pRefresh(new QPushButton(qmtext::kRefresh, this)),
      m_pExport(new QPushButton(qmtext::kExport, this)),
      m_pExportCsv(new QPushButton(qmtext::kExportCsv, this)),
      m_pStatus(MakeReportList("statusList", true, this)),
      m_pSummary(MakeReportList("statusSummary", false, this)) {
    setObjectName("statusPage");
    m_pProject->setObjectName("statusProject");
    m_pDay->setObjectName("statusDay");
    m_pDay->setCalendarPopup(true);
    m_pDay->setDisplayFormat("yyyy/MM/dd");
    m_pPeriod->setObjectName("statusPeriod");
    m_pPeriod->setMaxLength(5);
    m_pPeriod->setMaximumWidth(70);
    m_pPeriod->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,5}"), m_pPeriod));
    m_pSearch->setObjectName("statusSearch");
    m_pSearch->setMaxLength(1023);
    m_pRefresh->setObjectName("statusRefresh");
    m_pExport->setObjectName("statusExport");
    m_pExportCsv->setObjectName("statusExportCsv");
    m_pStatus->setIconSize(QSize(35, 14));
    // Seeds the day key so SetDay can tell a real change of day from a repeat of the current one.
    m_sDayFolder = DayFolderOf(m_pDay->date());
    auto* search = new QPushButton(qmtext::kSearchButton, this);
    search->setObjectName("statusSearchButton");

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(qmtext::kProjectLabel, this));
    top->addWidget(m_pProject, 1);
    top->addWidget(m_pDay);
    top->addWidget(new QLabel(qmtext::kPeriodLabel, this));
    top->addWidget(m_pPeriod);
    top->addWidget(new QLabel(qmtext::kMinutes, this));
    top->addWidget(m_pSearch, 1);
    top->addWidget(search);
    top->addWidget(m_pRefresh);
    top->addWidget(m_pExport);
    top->addWidget(m_pExportCsv);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_pStatus, 3);
    layout->addWidget(new QLabel(qmtext::kConnectionSummary, this));
    layout->addWidget(m_pSummary, 1);
    SetListColumns(m_pSummary, {qmtext::kSummaryColumn}, {915});

    // A project change resets the period field to the project's stored period, rebuilds the
    // headers and refreshes. The -1 index from a cleared combo is ignored.
    connect(m_pProject, &QComboBox::currentIndexChanged, this, [this] {
        const int index = m_pProject->currentIndex();
        if (index < 0)
            return;
        m_nProject = index;
        m_pPeriod->setText(
            QString::number(m_Lists.Projects()[static_cast<std::size_t>(index)].content_expire));
        BuildColumns();
        Refresh();
    });
    connect(m_pDay, &QDateEdit::dateChanged, this, &StatusPage::SetDay);
    connect(m_pRefresh, &QPushButton::clicked, this, &StatusPage::Refresh);
    connect(search, &QPushButton::clicked, this, &StatusPage::Search);
    connect(m_pSearch, &QLineEdit::returnPressed, this, &StatusPage::Search);
    connect(m_pExport, &QPushButton::clicked, this, &StatusPage::Export);
    connect(m_pExportCsv, &QPushButton::clicked, this, &StatusPage::ExportCsv);
    // WidgetWithChildrenShortcut makes F5 and Ctrl+E act only while focus is within this page, so
    // other pages do not trigger a refresh or export.
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, &StatusPage::Refresh);
    auto* exportKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_E), this);
    exportKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(exportKey, &QShortcut::activated, this, &StatusPage::Export);
}

StatusPage::~StatusPage() {
    for (auto& job : m_Jobs)
        job->Cancel();
}

bool StatusPage::MayLeave() {
    // Leaving never waits for a refresh; the jobs are cancelled and the page may be left at once.
    for (auto& job : m_Jobs)
        job->Cancel();
    return true;
}

void StatusPage::PageShown() {
    // An index beyond the project list is reset to 0; with no projects the combo is left empty and
    // nothing is refreshed.
    if (m_nProject >= static_cast<int>(m_Lists.Projects().size()))
        m_nProject = 0;
    FillProjects();
    const int index = m_pProject->currentIndex();
    if (index < 0)
        return;
    // FillProjects blocks the combo's signal, so the project handler's period reset, header
    // rebuild and refresh are repeated here.
    m_pPeriod->setText(QString::number(m_Lists.Projects()[static_cast<std::size_t>(index)].content_expire));
    BuildColumns();
    Refresh();
}

void StatusPage::PageHidden() {
    m_nProject = std::max(m_pProject->currentIndex(), 0);
}

void StatusPage::FillProjects() {
    const QSignalBlocker blocker(m_pProject);
    m_pProject->clear();
    for (const _PROJECT_INFO& project : m_Lists.Projects())
        m_pProject->addItem(QString::fromStdString(project.name));
    m_pProject->setCurrentIndex(m_pProject->count() > 0 ? m_nProject : -1);
}

void StatusPage::BuildColumns() {
    const int index = m_pProject->currentIndex();
    ProfileSummary summary;
    if (index >= 0)
        CClientProfile().ReadSummary(
            ProfileFilePath(m_Lists.ProgramFolder(), m_Lists.Projects()[static_cast<std::size_t>(index)].name,
                            ProfileKind::Player),
            summary);
    SetListColumns(m_pStatus,
                   QStringList{qmtext::kStatusColumn, qmtext::kHostnameColumn, qmtext::kLogTimeColumn} +
                       DescriptionTitles(summary.description1, summary.description2, summary.description3),
                   {50, 110, 100, 180, 180, 190});
}

void StatusPage::SetDay(QDate day) {
    const QString folder = DayFolderOf(day);
    // Dates are compared by their folder text, so setting the same day again does not refresh.
    if (folder == m_sDayFolder)
        return;
    m_sDayFolder = folder;
    // When the given date differs from the editor's, the editor is updated with its signal
    // blocked, so SetDay is not entered a second time.
    if (m_pDay->date() != day) {
        const QSignalBlocker blocker(m_pDay);
        m_pDay->setDate(day);
    }
    Refresh();
}

bool StatusPage::Refreshing() const {
    // True while any refresh job, current or superseded, has not ended; exports are refused during
    // that time.
    return !m_Jobs.empty();
}

void StatusPage::SetBusy(bool busy) {
    for (QPushButton* button : {m_pRefresh, m_pExport, m_pExportCsv})
        button->setEnabled(!busy);
}

void StatusPage::Refresh() {
    const int index = m_pProject->currentIndex();
    if (index < 0)
        return;
    const _PROJECT_INFO& project = m_Lists.Projects()[static_cast<std::size_t>(index)];
    int period = project.content_expire;
    int typed = 0;
    switch (ParseStatusPeriod(m_pPeriod->text().toStdString(), typed)) {
        case StatusPeriodCheck::Ok:
            // A valid typed period that differs from the stored one is saved to the project. A
            // failed save only warns, and the typed value is still used for this list.
            if (typed != project.content_expire && !m_Lists.SetStatusPeriod(project.name, typed))
                m_Prompts.Warn(qmtext::kSaveFailed);
            period = typed;
            break;
        case StatusPeriodCheck::Empty:
            break;
        case StatusPeriodCheck::Refused:
            // A refused value is never used: the list is made with the stored period.
            m_Prompts.Warn(StatusPeriodMessage());
            // The field is reset to the stored period so the refused text does not stay visible.
            m_pPeriod->setText(QString::number(period));
            break;
    }
    // A newer refresh supersedes every older one: their results are dropped.
    for (auto& old : m_Jobs)
        old->Cancel();
    // Each refresh gets a higher generation. A completion whose generation is no longer the latest
    // does not apply its result, even when it was not cancelled.
    const unsigned generation = ++m_nGeneration;
    const std::string folder = project.log_rec_path;
    // The worker lambda captures these copies by value instead of holding references into m_Lists.
    const std::vector<_HCONTENT> players = m_Lists.Data()[static_cast<std::size_t>(index)].players;
    const std::int64_t day = LocalSeconds(m_pDay->date(), 12, 0, 0);
    // The result lives in a StatusRun shared by both lambdas, so it survives the worker step until
    // the completion step reads it.
    auto run = std::make_shared<StatusRun>();
    // m_Jobs owns the job; the raw pointer identifies it later in JobEnded.
    WorkerJob* job = m_Jobs.emplace_back(std::make_unique<WorkerJob>()).get();
    QProgressDialog* progress = MakeJobProgress(*job, qmtext::kPreparingChart, this);
    progress->setWindowModality(Qt::NonModal);
    SetBusy(true);
    setCursor(Qt::BusyCursor);
    job->Start(
        [handshake = m_Handshake, now = m_Now, folder, players, day, period, run](ReportProgress& work) {
            // The flush handshake runs before the status is computed; a cancellation during it
            // skips the report.
            RequestServiceFlush(handshake);
            if (work.KeepGoing())
                *run = RunStatus(CStatusReport(now), folder, players, day, period);
        },
        [this, job, progress, run, generation](bool cancelled) {
            delete progress;
            if (!cancelled && generation == m_nGeneration)
                Apply(*run);
            // Runs last because it schedules the deletion of the job whose callback this is.
            JobEnded(job);
        });
}

void StatusPage::JobEnded(WorkerJob* job) {
    for (auto it = m_Jobs.begin(); it != m_Jobs.end(); ++it) {
        if (it->get() == job) {
            // The job is inside its own completion call: it is deleted once that returned.
            it->release()->deleteLater();
            m_Jobs.erase(it);
            break;
        }
    }
    // The busy state ends only when no job remains, so a superseded job that ends first leaves the
    // buttons disabled for the newer one.
    if (m_Jobs.empty()) {
        SetBusy(false);
        unsetCursor();
    }
}

void StatusPage::Apply(const StatusRun& run) {
    const int index = m_pProject->currentIndex();
    m_pStatus->clear();
    m_pSummary->clear();
    m_Failed = run.failed;
    if (index < 0)
        return;
    const auto& players = m_Lists.Data()[static_cast<std::size_t>(index)].players;
    // Statuses pair with players by position; the rows are limited to the shorter of the two
    // lists.
    for (std::size_t i = 0; i < players.size() && i < run.statuses.size(); ++i) {
        const bool connected = run.statuses[i].connected;
        // The mark column holds a short blank text that differs by state. Log times are left empty
        // unless the run reports lastVisitExists.
        auto* row = new TextRow(
            {connected ? "  " : " ", QString::fromStdString(players[i].hostname),
             run.lastVisitExists ? QString::fromStdString(run.statuses[i].logTime) : QString(),
             QString::fromStdString(players[i].description1), QString::fromStdString(players[i].description2),
             QString::fromStdString(players[i].description3)});
        row->setIcon(kMark, StatusMark(connected));
        // The connection state is also stored as item data; ExportCsv reads it from there.
        row->setData(kMark, Qt::UserRole, connected);
        m_pStatus->addTopLevelItem(row);
    }
    for (const std::string& line : run.summary)
        m_pSummary->addTopLevelItem(new QTreeWidgetItem(QStringList{QString::fromStdString(line)}));
}

void StatusPage::Search() {
    const QList<QTreeWidgetItem*> selected = m_pStatus->selectedItems();
    // The selection is replaced by the matches; when the search has no key or finds nothing, the
    // list is left unselected.
    m_pStatus->clearSelection();
    const std::string needle = m_pSearch->text().toStdString();
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < m_pStatus->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_pStatus->topLevelItem(i);
        std::vector<std::string>& row = rows.emplace_back();
        // Only the text columns are searched and the mark column is skipped, so row r of `rows` is
        // list row r.
        for (int column : {kHost, kLogTime, kDesc1, kDesc2, kDesc3})
            row.push_back(item->text(column).toStdString());
    }
    const RowSearchResult result = SearchRows(needle, rows, {0, 0, 0, 0, 0});
    if (result.status == RowSearchStatus::NoKey) {
        m_Prompts.Inform(qmtext::kNoSearchKey);
        return;
    }
    if (result.status == RowSearchStatus::NoResults) {
        m_Prompts.Inform(qmtext::kNoResults);
        return;
    }
    for (std::size_t row : result.rows)
        m_pStatus->topLevelItem(static_cast<int>(row))->setSelected(true);
    m_pStatus->setFocus();
    m_pStatus->scrollToItem(m_pStatus->topLevelItem(static_cast<int>(result.rows.front())));
}

void StatusPage::Export() {
    const int index = m_pProject->currentIndex();
    // Exports are refused while any refresh runs, so a file never mixes rows from an older and a
    // newer list.
    if (index < 0 || Refreshing())
        return;
    QString path = m_Prompts.SaveFile(qmtext::kExport, qmtext::kStatusFileName, qmtext::kStatusFilter);
    if (path.isEmpty())
        return;
    path = WithDefaultSuffix(path, ".txt");
    ProfileSummary titles;
    CClientProfile().ReadSummary(
        ProfileFilePath(m_Lists.ProgramFolder(), m_Lists.Projects()[static_cast<std::size_t>(index)].name,
                        ProfileKind::Player),
        titles);
    std::vector<std::string> summary;
    for (int i = 0; i < m_pSummary->topLevelItemCount(); ++i)
        summary.push_back(m_pSummary->topLevelItem(i)->text(0).toStdString());
    std::vector<StatusTextRow> rows;
    for (int i = 0; i < m_pStatus->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_pStatus->topLevelItem(i);
        rows.push_back(StatusTextRow{item->text(kHost).toStdString(), item->text(kLogTime).toStdString(),
                                     item->text(kDesc1).toStdString(), item->text(kDesc2).toStdString(),
                                     item->text(kDesc3).toStdString()});
    }
    if (!ExportStatusText(path.toStdString(), summary, rows, titles).Ok())
        m_Prompts.Warn(qmtext::kSaveFailed);
}

void StatusPage::ExportCsv() {
    if (m_pProject->currentIndex() < 0 || Refreshing())
        return;
    QString path = m_Prompts.SaveFile(qmtext::kExportCsv, "StatusReport.csv", qmtext::kCsvFilter);
    if (path.isEmpty())
        return;
    path = WithDefaultSuffix(path, ".csv");
    // The first CSV row holds the list's header titles, one per column.
    std::vector<std::vector<std::string>> rows(1);
    for (int column = 0; column < m_pStatus->columnCount(); ++column)
        rows[0].push_back(m_pStatus->headerItem()->text(column).toStdString());
    for (int i = 0; i < m_pStatus->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_pStatus->topLevelItem(i);
        std::vector<std::string>& row = rows.emplace_back();
        // The mark column is written as Connected or Disconnected from the stored item data,
        // because its cell text is only blank spaces.
        row.push_back(item->data(kMark, Qt::UserRole).toBool() ? "Connected" : "Disconnected");
        for (int column = kHost; column <= kDesc3; ++column)
            row.push_back(item->text(column).toStdString());
    }
    if (!WriteCsvRows(path.toStdString(), rows).Ok())
        m_Prompts.Warn(qmtext::kSaveFailed);
}
