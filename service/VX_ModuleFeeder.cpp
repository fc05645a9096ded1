/*
 * Feeds one record writer on its own thread. Offer queues only batches the writer concerns,
 * blocking while too many messages are unwritten. Run takes the whole queue, writes it outside the
 * lock, then advances m_nWritten and wakes waiters. Flush waits for every message offered before
 * it. Destruction lets Run write what is queued before the thread ends.
 */
#include "service/VX_ModuleFeeder.h"

#include <algorithm>
#include <cstdio>

#include "platform/ThreadName.h"
#include "service/CRecordBase.h"

namespace VexNamespace {

VX_ModuleFeeder::VX_ModuleFeeder(CRecordBase* pRecord)
    : m_pRecord(pRecord), m_Thread(&VX_ModuleFeeder::Run, this) {}

VX_ModuleFeeder::~VX_ModuleFeeder() {
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // Setting the flag under the lock means Run's wait cannot miss it.
        m_bStop = true;
    }
    m_Work.notify_one();
    m_Thread.join();
}

void VX_ModuleFeeder::Offer(const std::shared_ptr<const MessageBatch>& pBatch) {
    if (!pBatch || std::none_of(pBatch->begin(), pBatch->end(), [this](const PlayerMessage& message) {
            return m_pRecord->Concerns(message.szBody);
        }))
        return;  // nothing for this writer: its thread need not wake
    bool wasIdle;
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        // Blocks while kMaxQueued or more offered messages are unwritten, so one large batch can
        // still push past the bound.
        m_Written.wait(lock, [this] { return m_nOffered - m_nWritten < kMaxQueued || m_bStop; });
        wasIdle = m_Queue.empty();
        m_Queue.push_back(pBatch);
        m_nOffered += pBatch->size();
    }
    // A non-empty queue means Run has not taken it yet and needs no wake.
    if (wasIdle)
        m_Work.notify_one();
}

void VX_ModuleFeeder::Flush(bool bSave) {
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        // Later offers do not delay this flush.
        const std::uint64_t target = m_nOffered;
        m_Written.wait(lock, [&] { return m_nWritten >= target; });
    }
    m_pRecord->Flush(bSave);
}

void VX_ModuleFeeder::SetMessageMax(int nMessageMax) {
    m_pRecord->SetMessageMax(nMessageMax);
}

void VX_ModuleFeeder::Run() {
    char name[16];
    std::snprintf(name, sizeof name, "feed %s", m_pRecord->GetModuleName());
    platform::NameThisThread(name);
    std::deque<std::shared_ptr<const MessageBatch>> taken;
    std::unique_lock<std::mutex> lock(m_Lock);
    for (;;) {
        m_Work.wait(lock, [this] { return m_bStop || !m_Queue.empty(); });
        if (m_Queue.empty())
            return;  // stopping, and everything is written
        // Swapping frees the lock during the writes, so Offer is not held up by them.
        taken.swap(m_Queue);
        lock.unlock();
        std::uint64_t count = 0;
        for (const auto& pBatch : taken) {
            m_pRecord->WriteAll(pBatch->data(), pBatch->size());
            count += pBatch->size();
        }
        taken.clear();
        lock.lock();
        // Counted only after WriteAll returns, so a Flush waiting on this count sees its messages
        // written.
        m_nWritten += count;
        m_Written.notify_all();
    }
}

}  // namespace VexNamespace
