#include "service/CBackgroundSaver.h"

#include <algorithm>
#include <system_error>

#include "service/CProfileReader.h"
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
    if (!m_Thread.joinable()) {
        cache->Save();
        return;
    }
    {
        std::lock_guard lock(m_Lock);
        if (std::find(m_Pending.begin(), m_Pending.end(), cache) != m_Pending.end())
            return;
        m_Pending.push_back(cache);
    }
    m_Wake.notify_one();
}

void CBackgroundSaver::Run() {
    std::vector<CProfileReader*> saving;
    std::unique_lock lock(m_Lock);
    for (;;) {
        m_Wake.wait(lock, [this] { return m_bStop || !m_Pending.empty(); });
        if (m_Pending.empty())
            return;  // stopping, and nothing left to save
        saving.swap(m_Pending);
        lock.unlock();
        for (CProfileReader* cache : saving)
            cache->Save();
        saving.clear();
        lock.lock();
    }
}

}  // namespace VexNamespace
