/*
 * Runs one worker thread that saves pending CProfileReader caches. Request queues each cache once
 * under m_Lock and wakes the thread only on the first entry. The thread then waits kCoalesce to
 * gather more requests before saving the whole batch. The destructor sets m_bStop, and the thread
 * saves whatever is still pending before it returns.
 */
#include "service/CBackgroundSaver.h"

#include <algorithm>
#include <system_error>

#include "platform/ThreadName.h"
#include "service/base/VX_DebugManager.h"

namespace VexNamespace {

CBackgroundSaver::CBackgroundSaver() {
    try {
        m_Thread = std::thread(&CBackgroundSaver::Run, this);
    } catch (const std::system_error&) {
        // m_Thread stays unjoinable, which makes Request save synchronously and the destructor do
        // nothing.
        TraceMessage(" BackgroundSaver CreateThread Fail. \r\n");
    }
}

CBackgroundSaver::~CBackgroundSaver() {
    if (!m_Thread.joinable())
        return;
    {
        // Stop is set under the lock so the waiting thread cannot miss the change between its
        // check and its sleep.
        std::lock_guard lock(m_Lock);
        m_bStop = true;
    }
    m_Wake.notify_one();
    m_Thread.join();
}

void CBackgroundSaver::Request(CProfileReader* cache) {
    if (!m_Thread.joinable()) {
        cache->Save();
        return;
    }
    {
        std::lock_guard lock(m_Lock);
        // A cache that is already queued is not added twice.
        if (std::find(m_Pending.begin(), m_Pending.end(), cache) != m_Pending.end())
            return;  // saved soon anyway, with the content it has then
        m_Pending.push_back(cache);
        if (m_Pending.size() > 1)
            return;  // the thread is awake already
    }
    m_Wake.notify_one();
}

void CBackgroundSaver::Run() {
    platform::NameThisThread("saver");
    std::vector<CProfileReader*> saving;
    std::unique_lock lock(m_Lock);
    for (;;) {
        // Wakes on stop as well, but returns only once nothing is pending, so requests made before
        // destruction are still saved.
        m_Wake.wait(lock, [this] { return m_bStop || !m_Pending.empty(); });
        if (m_Pending.empty())
            return;  // stopping, and nothing left to save
        // Waits out the coalescing delay, cut short if stop is set.
        m_Wake.wait_for(lock, kCoalesce, [this] { return m_bStop; });
        saving.swap(m_Pending);
        // Saves run unlocked, so Request can queue new entries meanwhile; these are saved in the
        // next round.
        lock.unlock();
        for (CProfileReader* cache : saving)
            cache->Save();
        saving.clear();
        lock.lock();
    }
}

}  // namespace VexNamespace
