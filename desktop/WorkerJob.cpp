/*
 * Runs one piece of work per Start on a std::thread and reports back on the object's own thread
 * through a queued call to Finished. The worker and the window share only atomics: total, position
 * and the cancel flag. MakeJobProgress polls them with a timer, and RunWithProgress waits on a
 * local event loop until the job's done callback quits it.
 */
#include "desktop/WorkerJob.h"

#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>

#include <climits>
#include <cmath>

WorkerJob::WorkerJob(QObject* parent) : QObject(parent) {}

WorkerJob::~WorkerJob() {
    // Cancelling first makes the work's next Step or KeepGoing return false, so the join does not
    // wait for the whole run.
    Cancel();
    if (m_Thread.joinable())
        m_Thread.join();
}

bool WorkerJob::Start(Work work, std::function<void(bool)> done) {
    if (m_bRunning)
        return false;
    // Assigning to a std::thread that is still joinable would terminate the program.
    if (m_Thread.joinable())
        m_Thread.join();
    m_bRunning = true;
    m_bCancelled = false;
    m_nTotal = 0;
    m_nPosition = 0;
    m_Done = std::move(done);
    // The thread uses `this`; the destructor's join keeps the job alive until the thread ends.
    m_Thread = std::thread([this, work = std::move(work)] {
        work(*this);
        // Queued to this object's thread: dropped when the job is destroyed first, whose destructor joins.
        QMetaObject::invokeMethod(this, &WorkerJob::Finished, Qt::QueuedConnection);
    });
    return true;
}

void WorkerJob::Finished() {
    // The worker's last act is queuing this call, so the join returns almost at once.
    m_Thread.join();
    m_bRunning = false;
    // m_bRunning is cleared and m_Done moved out before the call, so `done` may Start the job
    // again.
    if (auto done = std::move(m_Done))
        done(m_bCancelled);
}

bool WorkerJob::Step() {
    ++m_nPosition;
    return !m_bCancelled;
}

int WorkerJob::Percent() const {
    // One load, so the check and the division use the same value. For example, position 3 of 8
    // gives 37.5, rounded to 38.
    const std::int64_t total = m_nTotal;
    if (total <= 0)
        return 0;
    return static_cast<int>(
        std::lround(static_cast<double>(m_nPosition) * 100.0 / static_cast<double>(total)));
}

QProgressDialog* MakeJobProgress(WorkerJob& job, const QString& text, QWidget* parent) {
    auto* dialog = new QProgressDialog(text, QObject::tr("Cancel"), 0, 100, parent);
    dialog->setObjectName("progress");
    dialog->setWindowTitle("Progress");
    // Reaching the maximum must not hide the dialog while the job is still finishing.
    dialog->setAutoReset(false);
    dialog->setAutoClose(false);
    dialog->setMinimumDuration(0);
    dialog->setValue(0);
    QObject::connect(dialog, &QProgressDialog::canceled, &job, &WorkerJob::Cancel);
    auto* timer = new QTimer(dialog);
    QObject::connect(timer, &QTimer::timeout, dialog, [dialog, &job] {
        // The bar counts the real steps (folder days x players); only a range beyond an int is scaled.
        const std::int64_t total = job.Total();
        if (total > 0) {
            // Example: a total of 3,000,000,000 exceeds INT_MAX, so scale is 3001 and the maximum
            // becomes 999,666. The position is clamped to the total, so the bar never passes its
            // maximum.
            const std::int64_t scale = total > INT_MAX ? total / 1000000 + 1 : 1;
            dialog->setMaximum(static_cast<int>(total / scale));
            dialog->setValue(static_cast<int>(std::min(job.Position(), total) / scale));
        }
        dialog->setWindowTitle(QString("Progress [%1%]").arg(job.Percent()));
    });
    // The timer is a child of the dialog, so polling stops when the dialog is deleted.
    timer->start(50);
    return dialog;
}

bool RunWithProgress(WorkerJob& job, QWidget* parent, const QString& text, WorkerJob::Work work) {
    QEventLoop loop;
    bool cancelled = false;
    // The QPointer turns null if the dialog is destroyed elsewhere, for example with its parent,
    // and deleting null does nothing.
    QPointer<QProgressDialog> dialog = MakeJobProgress(job, text, parent);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    if (!job.Start(std::move(work), [&](bool wasCancelled) {
            cancelled = wasCancelled;
            loop.quit();
        })) {
        delete dialog.data();
        return false;
    }
    loop.exec();
    delete dialog.data();
    // The cancel flag is read when Finished runs, so a Cancel that arrives after the work returned
    // still counts as cancelled.
    return !cancelled;
}
