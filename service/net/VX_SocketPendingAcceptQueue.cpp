/*
 * Keeps a mutex-guarded list of accept buffers that have been posted but whose accept has not
 * completed yet, so the server can remove one when its completion arrives, drain them all at
 * release, and find the clients that connected but stayed silent. The list only holds the pointers
 * and never frees them.
 */
#include "service/net/VX_SocketPendingAcceptQueue.h"

#include <algorithm>

#include "service/net/SocketServerResultCodes.h"
#include "service/net/VX_SocketBuffer.h"
#include "service/net/VX_SocketContainer.h"

namespace VexNamespace {

VX_SocketPendingAcceptQueue::~VX_SocketPendingAcceptQueue() = default;

HRESULT VX_SocketPendingAcceptQueue::Add(VX_SocketBuffer* pBuffer) {
    if (!pBuffer)
        return SocketPendingAcceptQueue_Add_SocketBufferObjNull;
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Buffers.push_back(pBuffer);
    return S_OK;
}

// Only the first matching entry is erased; Add does not reject duplicates.
HRESULT VX_SocketPendingAcceptQueue::Remove(VX_SocketBuffer* pBuffer) {
    if (!pBuffer)
        return SocketPendingAcceptQueue_Remove_SocketBufferObjNull;
    std::lock_guard<std::mutex> hold(m_Lock);
    auto it = std::find(m_Buffers.begin(), m_Buffers.end(), pBuffer);
    if (it == m_Buffers.end())
        return SocketPendingAcceptQueue_Remove_NotQueued;
    m_Buffers.erase(it);
    return S_OK;
}

HRESULT VX_SocketPendingAcceptQueue::PopFront(VX_SocketBuffer*& pBuffer) {
    std::lock_guard<std::mutex> hold(m_Lock);
    pBuffer = nullptr;
    if (m_Buffers.empty())
        return S_OK;
    pBuffer = m_Buffers.front();
    // Erasing the front shifts every later pointer, so each pop costs time in proportion to the
    // list length.
    m_Buffers.erase(m_Buffers.begin());
    return S_OK;
}

std::size_t VX_SocketPendingAcceptQueue::GetCount() {
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_Buffers.size();
}

HRESULT VX_SocketPendingAcceptQueue::GetTimeOutPendingAcceptObj(std::uint32_t nTimeOut,
                                                                std::vector<VX_SocketBuffer*>& TimedOut) {
    std::lock_guard<std::mutex> hold(m_Lock);
    HRESULT hrResult = S_OK;
    // The lock is held for the whole scan, so no buffer can be removed from the list meanwhile;
    // buffers with no container are skipped.
    for (VX_SocketBuffer* pBuffer : m_Buffers) {
        VX_SocketContainer* pContainer = pBuffer->GetSocketContainer();
        std::uint32_t nSeconds = 0;
        if (!pContainer)
            continue;
        HRESULT hr = pContainer->GetConnectTime(nSeconds);
        // A failing container does not stop the scan: the last such error is returned, along with
        // whatever was collected.
        if (hr != S_OK) {
            hrResult = hr;
            continue;
        }
        // A connect time of 0 is never collected. With nTimeOut 30, 45 seconds is collected and 29
        // is not. Results are appended, so TimedOut is not cleared first.
        if (nSeconds != 0 && nSeconds >= nTimeOut)
            TimedOut.push_back(pBuffer);
    }
    return hrResult;
}

}  // namespace VexNamespace
