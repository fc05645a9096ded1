// Public: the statistics page of the main window: project, players and contents to report on.
#pragma once

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "desktop/Page.h"
#include "desktop/ReportChoiceDialog.h"
#include "desktop/WorkerJob.h"
#include "report/ReportTypes.h"
#include "report/ServiceFlush.h"

class CProjectLists;
class Prompts;
class QComboBox;
class QPushButton;
class QTreeWidget;

/// Report asks for the period and kind, reads the billing files on a worker behind a progress window and
/// opens the preview. Selections of project and agent are remembered while the page is hidden.
class StatisticsPage : public QWidget, public Page {
    Q_OBJECT
  public:
    StatisticsPage(CProjectLists& lists, Prompts& prompts, QWidget* parent = nullptr);

    /// A job still running is cancelled; its worker ends with the page.
    bool MayLeave() override;
    void PageHidden() override;
    void PageShown() override;

    /// The Report button.
    void Report();
    /// Reads the chosen players and contents of the selected project over `period` and shows the preview
    /// of `kind` (modal); nothing is shown when the read was cancelled. False when it was.
    bool RunReport(const ReportPeriod& period, ReportChoiceDialog::Kind kind);

    /// How the flush handshake waits (tests shorten it).
    void SetFlushHandshake(const FlushHandshake& handshake) { m_Handshake = handshake; }
    /// The tallies of the last report; valid until the next.
    const std::vector<ContentTally>& Tallies() const { return m_Tallies; }

  private:
    void FillProjects();
    void FillPlayers();
    void FillAgents();
    void FillContents();
    void ProjectChanged();
    void RememberAgent();

    CProjectLists& m_Lists;
    Prompts& m_Prompts;
    QComboBox* m_pProject;
    QTreeWidget* m_pPlayers;
    QComboBox* m_pAgent;
    QTreeWidget* m_pContents;
    QPushButton* m_pReport;
    int m_nProject = 0;
    int m_nAgent = 0;
    std::string m_sAgent;
    FlushHandshake m_Handshake;
    WorkerJob m_Job;
    std::vector<ContentTally> m_Tallies;
};
