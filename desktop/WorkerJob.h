// Public: long report work (flush handshake, billing reads, exports, status refresh) on a worker thread,
// so that the window keeps answering and Cancel is heard at once.
#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "report/ReportProgress.h"

class QProgressDialog;
class QWidget;

/// One run of `work` on its own thread. The work reports through the ReportProgress it is given; Cancel
/// makes its next Step or KeepGoing answer false. `done` runs on the thread of this object once the work
/// returned (not when the job was destroyed first). The destructor cancels and joins, so a window that
/// owns its jobs never leaves a worker behind.
class WorkerJob : public QObject, private ReportProgress {
    Q_OBJECT
  public:
    using Work = std::function<void(ReportProgress& progress)>;

    explicit WorkerJob(QObject* parent = nullptr);
    ~WorkerJob() override;

    /// Starts the work; false when a run of this job is still going.
    bool Start(Work work, std::function<void(bool cancelled)> done);
    void Cancel() { m_bCancelled = true; }
    bool Running() const { return m_bRunning; }
    bool Cancelled() const { return m_bCancelled; }

    /// Progress as the work last reported it; the percentage is 0 until a range is set.
    std::int64_t Total() const { return m_nTotal; }
    std::int64_t Position() const { return m_nPosition; }
    int Percent() const;

  private:
    void SetRange(std::int64_t total) override { m_nTotal = total; }
    bool Step() override;
    bool KeepGoing() override { return !m_bCancelled; }
    void Finished();

    std::thread m_Thread;
    std::function<void(bool)> m_Done;
    std::atomic<std::int64_t> m_nTotal{0};
    std::atomic<std::int64_t> m_nPosition{0};
    std::atomic<bool> m_bCancelled{false};
    bool m_bRunning = false;
};

/// The progress window of a job: caption "Progress [n%]", the given text, a bar over the job's range
/// and Cancel (also Escape). It never resets or closes by itself; it follows the job until deleted.
QProgressDialog* MakeJobProgress(WorkerJob& job, const QString& text, QWidget* parent);

/// Runs `work` as `job` behind a modal progress window and returns once it ended: true when it ran to
/// its end, false when cancelled (by the window or by job.Cancel()). The program keeps answering
/// meanwhile (a local event loop).
bool RunWithProgress(WorkerJob& job, QWidget* parent, const QString& text, WorkerJob::Work work);
