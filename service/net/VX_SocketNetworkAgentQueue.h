// Public: a locked list of connection agents (new, established, waiting to close or to be freed).
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

#include "service/base/HResult.h"

namespace VexNamespace {

class VX_SocketNetworkAgent;

/// Keeps agents in insertion order; does not own them (the server deletes agents). Every operation
/// takes the queue's lock, so any thread may use it.
class VX_SocketNetworkAgentQueue {
  public:
    VX_SocketNetworkAgentQueue() = default;
    virtual ~VX_SocketNetworkAgentQueue();
    VX_SocketNetworkAgentQueue(const VX_SocketNetworkAgentQueue&) = delete;
    VX_SocketNetworkAgentQueue& operator=(const VX_SocketNetworkAgentQueue&) = delete;

    HRESULT Add(VX_SocketNetworkAgent* pAgent);
    HRESULT Remove(VX_SocketNetworkAgent* pAgent);
    HRESULT GetAt(std::size_t nIndex, VX_SocketNetworkAgent*& pAgent);
    HRESULT RemoveAt(std::size_t nIndex, VX_SocketNetworkAgent*& pAgent);
    std::size_t GetCount();

    /// Removes and returns the first agent for which `predicate` holds, or null; under the lock.
    template <class Predicate>
    VX_SocketNetworkAgent* RemoveFirst(Predicate predicate) {
        std::lock_guard<std::mutex> hold(m_Lock);
        for (auto it = m_Agents.begin(); it != m_Agents.end(); ++it) {
            if (!predicate(*it))
                continue;
            VX_SocketNetworkAgent* pAgent = *it;
            m_Agents.erase(it);
            return pAgent;
        }
        return nullptr;
    }

    /// Moves every agent for which `predicate` holds into `removed`, keeping the others' order.
    template <class Predicate>
    void RemoveAll(Predicate predicate, std::vector<VX_SocketNetworkAgent*>& removed) {
        std::lock_guard<std::mutex> hold(m_Lock);
        std::size_t kept = 0;
        for (VX_SocketNetworkAgent* pAgent : m_Agents) {
            if (predicate(pAgent)) {
                removed.push_back(pAgent);
            } else {
                m_Agents[kept++] = pAgent;
            }
        }
        m_Agents.resize(kept);
    }

  private:
    std::mutex m_Lock;
    std::vector<VX_SocketNetworkAgent*> m_Agents;
};

}  // namespace VexNamespace
