/*
 * Each method holds m_Lock for its whole body, so single calls never interleave. A GetCount
 * followed by GetAt or RemoveAt takes two separate locks, and the list may change in between.
 * Agents are kept as raw pointers and are never deleted here.
 */
#include "service/net/VX_SocketNetworkAgentQueue.h"

#include <algorithm>

#include "service/net/SocketServerResultCodes.h"

namespace VexNamespace {

VX_SocketNetworkAgentQueue::~VX_SocketNetworkAgentQueue() = default;

HRESULT VX_SocketNetworkAgentQueue::Add(VX_SocketNetworkAgent* pAgent) {
    if (!pAgent)
        return SocketNetworkAgentQueue_Add_SocketNetworkAgentObjNull;
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Agents.push_back(pAgent);
    return S_OK;
}

HRESULT VX_SocketNetworkAgentQueue::Remove(VX_SocketNetworkAgent* pAgent) {
    if (!pAgent)
        return SocketNetworkAgentQueue_Remove_SocketNetworkAgentObjNull;
    std::lock_guard<std::mutex> hold(m_Lock);
    // Add does not check for duplicates, so an agent may appear twice; Remove takes out only the
    // first match.
    auto it = std::find(m_Agents.begin(), m_Agents.end(), pAgent);
    if (it == m_Agents.end())
        return SocketNetworkAgentQueue_Remove_NotQueued;
    m_Agents.erase(it);
    return S_OK;
}

HRESULT VX_SocketNetworkAgentQueue::GetAt(std::size_t nIndex, VX_SocketNetworkAgent*& pAgent) {
    std::lock_guard<std::mutex> hold(m_Lock);
    pAgent = nullptr;
    if (nIndex >= m_Agents.size())
        return SocketNetworkAgentQueue_GetAt_IndexOutOfRange;
    pAgent = m_Agents[nIndex];
    return S_OK;
}

HRESULT VX_SocketNetworkAgentQueue::RemoveAt(std::size_t nIndex, VX_SocketNetworkAgent*& pAgent) {
    std::lock_guard<std::mutex> hold(m_Lock);
    pAgent = nullptr;
    if (nIndex >= m_Agents.size())
        return SocketNetworkAgentQueue_RemoveAt_IndexOutOfRange;
    pAgent = m_Agents[nIndex];
    // Erasing shifts every later agent down by one index, so a caller walking by index must not
    // advance after a removal.
    m_Agents.erase(m_Agents.begin() + static_cast<std::ptrdiff_t>(nIndex));
    return S_OK;
}

std::size_t VX_SocketNetworkAgentQueue::GetCount() {
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_Agents.size();
}

}  // namespace VexNamespace
