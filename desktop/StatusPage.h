// Public: the player status page of the main window: which players of a project were heard from within
// the status period on a chosen day.
#pragma once

#include <QDate>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "desktop/Page.h"
#include "report/CStatusReport.h"
#include "report/ServiceFlush.h"

class CProjectLists;
class Prompts;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class WorkerJob;

/// Every refresh (page shown, project or day changed, Refresh, F5) runs the flush handshake and the
/// status computation on a worker; the lists show the result of the newest refresh only, and Refresh
/// and the exports are disabled while one runs. Closing cancels and joins the workers.
class StatusPage : public QWidget, public Page {
    Q_OBJECT
  public:
    StatusPage(CProjectLists& lists, Prompts& prompts, QWidget* parent = nullptr);
    ~StatusPage() override;

    bool MayLeave() override;
    void PageHidden() override;
    void PageShown() override;

    void Refresh();
    void Search();
    void Export();
    void ExportCsv();
    void SetDay(QDate day);

    bool Refreshing() const;
    void SetFlushHandshake(const FlushHandshake& handshake) { m_Handshake = handshake; }
    /// The clock of the status computation (tests fix it).
    void SetNow(std::function<std::int64_t()> now) { m_Now = std::move(now); }

  private:
    void FillProjects();
    void BuildColumns();
    void Apply(const StatusRun& run);
    void JobEnded(WorkerJob* job);
    void SetBusy(bool busy);

    CProjectLists& m_Lists;
    Prompts& m_Prompts;
    QComboBox* m_pProject;
    QDateEdit* m_pDay;
    QLineEdit* m_pPeriod;
    QLineEdit* m_pSearch;
    QPushButton* m_pRefresh;
    QPushButton* m_pExport;
    QPushButton* m_pExportCsv;
    QTreeWidget* m_pStatus;
    QTreeWidget* m_pSummary;
    int m_nProject = 0;
    QString m_sDayFolder;
    std::vector<_FAIL_CLIENT> m_Failed;
    FlushHandshake m_Handshake;
    std::function<std::int64_t()> m_Now;
    std::vector<std::unique_ptr<WorkerJob>> m_Jobs;
    unsigned m_nGeneration = 0;
};

/// `path` with `suffix` (".txt") added when its file name has no suffix of its own.
QString WithDefaultSuffix(const QString& path, const QString& suffix);
