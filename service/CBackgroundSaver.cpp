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
        TraceMessage(" BackgroundSaver CreateThread Fail. \r\n");
    }
}

CBackgroundSaver::~CBackgroundSaver() {
    if (!m_Thread.joinable())
        return;
    {
        std::lock_guard lock(m_Lock);
        m_bStop = true;
    }
    m_Wake.notify_one();
    m_Thread.join();
}

void CBackgroundSaver::Request(CProfileReader* cache) {
    Queue(cache, std::nullopt);
}

void CBackgroundSaver::Request(CProfileReader* cache, CProfileReader::Snapshot snapshot) {
    Queue(cache, std::move(snapshot));
}

void CBackgroundSaver::Queue(CProfileReader* cache, std::optional<CProfileReader::Snapshot> snapshot) {
    if (!m_Thread.joinable()) {
        Carry({cache, std::move(snapshot)});
        return;
    }
    {
        std::lock_guard lock(m_Lock);
        auto found = std::find_if(m_Pending.begin(), m_Pending.end(),
                                  [cache](const Pending& pending) { return pending.cache == cache; });
        if (found != m_Pending.end()) {
            found->snapshot = std::move(snapshot);  // the later request stands
            return;
        }
        m_Pending.push_back({cache, std::move(snapshot)});
        if (m_Pending.size() > 1)
            return;  // the thread is awake already
    }
    m_Wake.notify_one();
}

void CBackgroundSaver::Carry(const Pending& pending) {
    if (pending.snapshot)
        pending.cache->SaveSnapshot(*pending.snapshot);
    else
        pending.cache->Save();
}

void CBackgroundSaver::Run() {
    platform::NameThisThread("saver");
    std::vector<Pending> saving;
    std::unique_lock lock(m_Lock);
    for (;;) {
        m_Wake.wait(lock, [this] { return m_bStop || !m_Pending.empty(); });
        if (m_Pending.empty())
            return;  // stopping, and nothing left to save
        m_Wake.wait_for(lock, kCoalesce, [this] { return m_bStop; });
        saving.swap(m_Pending);
        lock.unlock();
        for (const Pending& pending : saving)
            Carry(pending);
        saving.clear();
        lock.lock();
    }
}

}  // namespace VexNamespace
