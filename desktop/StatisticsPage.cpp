/*
 * Builds the statistics page, where a project, its players and one agent's contents are chosen for
 * a billing report. A project change refills players, agents and contents in that order, because
 * FillContents filters on the agent that FillAgents selects. The project index and the agent's
 * index and text are kept while the page is hidden and restored by PageShown. RunReport turns the
 * chosen rows into tallies, fills them on a worker through m_Job and then opens a modal preview.
 */
#include "desktop/StatisticsPage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "desktop/PreviewByTime.h"
#include "desktop/Prompts.h"
#include "desktop/QuillmarkTexts.h"
#include "desktop/ReportLists.h"
#include "desktop/ReportTexts.h"
#include "profile/CProjectLists.h"
#include "profile/ProfilePaths.h"
#include "report/BillingReader.h"

StatisticsPage::StatisticsPage(CProjectLists& lists, Prompts& prompts, QWidget* parent)
    : QWidget(parent),
      m_Lists(lists),
      m_Prompts(prompts),
      m_pProject(new QComboBox(this)),
      m_pPlayers(MakeReportList("statsPlayers", true, this)),
      m_pAgent(new QComboBox(this)),
      m_pContents(MakeReportList("statsContents", true, this)),
      m_pReport(new QPushButton(qmtext::kReportButton, this)) {
    setObjectName("statisticsPage");
    m_pProject->setObjectName("statsProject");
    m_pAgent->setObjectName("statsAgent");
    m_pReport->setObjectName("statsReport");
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(qmtext::kProjectLabel, this), 0, 0);
    layout->addWidget(m_pProject, 0, 1);
    layout->addWidget(m_pReport, 0, 3, Qt::AlignRight);
    layout->addWidget(m_pPlayers, 1, 0, 1, 4);
    layout->addWidget(new QLabel(qmtext::kAgentColumn, this), 2, 0);
    layout->addWidget(m_pAgent, 2, 1);
    layout->addWidget(m_pContents, 3, 0, 1, 4);
    layout->setColumnStretch(2, 1);
    connect(m_pProject, &QComboBox::currentIndexChanged, this, &StatisticsPage::ProjectChanged);
    connect(m_pAgent, &QComboBox::currentIndexChanged, this, &StatisticsPage::FillContents);
    connect(m_pReport, &QPushButton::clicked, this, &StatisticsPage::Report);
}

// Cancelling instead of waiting lets the page be left at once; leaving is never refused.
bool StatisticsPage::MayLeave() {
    m_Job.Cancel();
    return true;
}

void StatisticsPage::PageShown() {
    const auto& projects = m_Lists.Projects();
    // Resets a stale index to 0 when projects were removed since the page was last shown. With no
    // projects it stays 0 and FillProjects selects nothing.
    if (m_nProject < 0 || m_nProject >= static_cast<int>(projects.size()))
        m_nProject = 0;
    // The agent index is reset when it reaches the project's content count, which is an upper
    // bound on the number of distinct agents.
    if (m_nProject < static_cast<int>(projects.size()) &&
        m_nAgent >= static_cast<int>(m_Lists.Data()[static_cast<std::size_t>(m_nProject)].contents.size()))
        m_nAgent = 0;
    // The fill order matters: players, agents and contents all read the project combo's current
    // index, which is set here.
    FillProjects();
    FillPlayers();
    FillAgents();
    FillContents();
}

void StatisticsPage::PageHidden() {
    m_nProject = std::max(m_pProject->currentIndex(), 0);
    RememberAgent();
}

void StatisticsPage::RememberAgent() {
    m_nAgent = std::max(m_pAgent->currentIndex(), 0);
    // The text is kept as well as the index, so FillAgents can find the same agent again when the
    // list order changes.
    m_sAgent = m_pAgent->currentIndex() < 0 ? std::string() : m_pAgent->currentText().toStdString();
}

void StatisticsPage::FillProjects() {
    // Blocks currentIndexChanged so that rebuilding the combo does not call ProjectChanged for
    // each intermediate index.
    const QSignalBlocker blocker(m_pProject);
    m_pProject->clear();
    for (const _PROJECT_INFO& project : m_Lists.Projects())
        m_pProject->addItem(QString::fromStdString(project.name));
    m_pProject->setCurrentIndex(m_pProject->count() > 0 ? m_nProject : -1);
}

void StatisticsPage::ProjectChanged() {
    // The current agent is remembered before FillAgents clears the agent combo.
    RememberAgent();
    m_nProject = std::max(m_pProject->currentIndex(), 0);
    FillPlayers();
    FillAgents();
    FillContents();
}

void StatisticsPage::FillPlayers() {
    m_pPlayers->clear();
    const int index = m_pProject->currentIndex();
    if (index < 0)
        return;
    const _PROJECT_INFO& project = m_Lists.Projects()[static_cast<std::size_t>(index)];
    ProfileSummary summary;
    CClientProfile().ReadSummary(ProfileFilePath(m_Lists.ProgramFolder(), project.name, ProfileKind::Player),
                                 summary);
    SetListColumns(m_pPlayers,
                   QStringList{qmtext::kHostnameColumn} +
                       DescriptionTitles(summary.description1, summary.description2, summary.description3),
                   {110, 100, 100, 100});
    for (const _HCONTENT& player : m_Lists.Data()[static_cast<std::size_t>(index)].players)
        m_pPlayers->addTopLevelItem(new TextRow(
            {QString::fromStdString(player.hostname), QString::fromStdString(player.description1),
             QString::fromStdString(player.description2), QString::fromStdString(player.description3)}));
}

void StatisticsPage::FillAgents() {
    const QSignalBlocker blocker(m_pAgent);
    m_pAgent->clear();
    const int index = m_pProject->currentIndex();
    if (index < 0)
        return;
    QStringList agents;
    // Each agent is listed once, in the order of its first content; for example, contents of
    // agents A, B, A give the list A, B.
    for (const _CCONTENT& content : m_Lists.Data()[static_cast<std::size_t>(index)].contents) {
        const QString agent = QString::fromStdString(content.agent);
        if (!agents.contains(agent))
            agents << agent;
    }
    m_pAgent->addItems(agents);
    if (agents.isEmpty())
        return;
    const QString remembered = QString::fromStdString(m_sAgent);
    int chosen = m_nAgent;
    // The remembered index wins only if it still names the remembered agent. Otherwise the agent
    // is looked up by text with a case-insensitive fixed match, and a miss falls back to the first
    // agent.
    if (chosen >= agents.size() || agents[chosen] != remembered)
        chosen = std::max(m_pAgent->findText(remembered, Qt::MatchFixedString), 0);
    // Signals are still blocked here, so this change does not run FillContents; the callers run it
    // next.
    m_pAgent->setCurrentIndex(chosen);
}

void StatisticsPage::FillContents() {
    m_pContents->clear();
    const int index = m_pProject->currentIndex();
    if (index < 0)
        return;
    const _PROJECT_INFO& project = m_Lists.Projects()[static_cast<std::size_t>(index)];
    ProfileSummary summary;
    CContentProfile().ReadSummary(
        ProfileFilePath(m_Lists.ProgramFolder(), project.name, ProfileKind::Content), summary);
    SetListColumns(m_pContents,
                   {qmtext::kContentIdColumn, qmtext::kFilenameColumn, qmtext::kDurationColumn,
                    DescriptionTitles(summary.description1, {}, {})[0]},
                   {100, 100, 100, 100});
    if (m_pAgent->currentIndex() < 0)
        return;
    const std::string agent = m_pAgent->currentText().toStdString();
    // Only contents whose agent equals the current combo text exactly are listed.
    for (const _CCONTENT& content : m_Lists.Data()[static_cast<std::size_t>(index)].contents) {
        if (content.agent == agent)
            m_pContents->addTopLevelItem(new TextRow(
                {QString::fromStdString(content.content_id), QString::fromStdString(content.name),
                 QString::number(content.duration), QString::fromStdString(content.description1)}));
    }
}

void StatisticsPage::Report() {
    // Reporting needs a selected project; without one, the user is asked to create a project
    // first.
    if (m_Lists.Projects().empty() || m_pProject->currentIndex() < 0) {
        m_Prompts.Warn(qmtext::kCreateProjectFirst);
        return;
    }
    ReportChoiceDialog choice(m_Prompts, this);
    if (choice.exec() != QDialog::Accepted)
        return;
    RunReport(choice.Period(), choice.ReportKind());
}

bool StatisticsPage::RunReport(const ReportPeriod& period, ReportChoiceDialog::Kind kind) {
    const int index = m_pProject->currentIndex();
    if (index < 0 || m_Job.Running())
        return false;
    const std::string folder = m_Lists.Projects()[static_cast<std::size_t>(index)].log_rec_path;
    std::vector<std::string> players;
    for (QTreeWidgetItem* row : ChosenRows(m_pPlayers))
        players.push_back(row->text(0).toStdString());
    std::vector<_CCONTENT> contents;
    // Content rows are rebuilt from the visible columns; the duration is read back from its text,
    // so non-numeric text gives 0.
    for (QTreeWidgetItem* row : ChosenRows(m_pContents)) {
        _CCONTENT& content = contents.emplace_back();
        content.content_id = row->text(0).toStdString();
        content.name = row->text(1).toStdString();
        content.duration = row->text(2).toInt();
        content.description1 = row->text(3).toStdString();
    }
    // Tallies are replaced on every run from the chosen contents, the fourth column's title and
    // the chosen players; Tallies() exposes them afterwards.
    m_Tallies = MakeTallies(contents, m_pContents->headerItem()->text(3).toStdString(), players);

    BillingReadResult read;
    // The button stays disabled while the worker runs, and Running() above also refuses a second
    // report.
    m_pReport->setEnabled(false);
    const bool finished =
        RunWithProgress(m_Job, this, qmtext::kPreparingChart, [&](ReportProgress& progress) {
            // The flush handshake runs first on the worker. The files are read only if the user
            // has not cancelled meanwhile, and `read` is filled through the captured reference.
            RequestServiceFlush(m_Handshake);
            if (progress.KeepGoing())
                read = ReadBillingPeriod(m_Tallies, players, period, folder, &progress);
        });
    m_pReport->setEnabled(true);
    // Either a cancelled progress window or a read that reports cancellation ends the run without
    // a preview.
    if (!finished || read.cancelled)
        return false;
    // Files that could not be read are listed one per line in a warning, but the preview still
    // opens.
    if (!read.unreadFiles.empty()) {
        QStringList files;
        for (const std::string& file : read.unreadFiles)
            files << QString::fromStdString(file);
        m_Prompts.Warn(QString(qmtext::kUnreadFiles).arg(files.join('\n')));
    }
    std::unique_ptr<ReportPreview> preview;
    if (kind == ReportChoiceDialog::Kind::ByFile)
        preview = std::make_unique<PreviewByFile>(m_Tallies, period, m_Prompts, this);
    else
        preview = std::make_unique<PreviewByTime>(m_Tallies, period, m_Prompts, this);
    preview->exec();
    return true;
}
