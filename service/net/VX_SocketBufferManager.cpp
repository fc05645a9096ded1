/*
 * Keeps a locked list of buffer pointers in insertion order. Push appends a pointer, Pop takes the
 * front one, Remove finds and erases one given pointer, and the count reads the list size. Each of
 * these holds m_PendingLock for its whole body. The destructor deletes whatever is still listed.
 */
#include "service/net/VX_SocketBufferManager.h"

#include <algorithm>

#include "service/net/SocketResultCodes.h"
#include "service/net/VX_SocketBuffer.h"

namespace VexNamespace {

VX_SocketBufferManager::~VX_SocketBufferManager() {
    // Runs without the lock, so no other thread may be using the manager at this point.
    for (VX_SocketBuffer* pBuffer : m_PendingResources)
        delete pBuffer;
}

HRESULT VX_SocketBufferManager::PushPendingResource(VX_SocketBuffer* pBuffer) {
    if (!pBuffer)
        return SocketBufferManager_PushPendingResource_SocketBufferObjNull;
    std::lock_guard<std::mutex> hold(m_PendingLock);
    // No duplicate check is made, so each buffer must be pushed only once.
    m_PendingResources.push_back(pBuffer);
    return S_OK;
}

HRESULT VX_SocketBufferManager::PopPendingResource(VX_SocketBuffer*& pBuffer) {
    std::lock_guard<std::mutex> hold(m_PendingLock);
    // An empty list still returns S_OK with a null pointer, so callers loop until the pointer
    // comes back null.
    pBuffer = nullptr;
    if (m_PendingResources.empty())
        return S_OK;
    pBuffer = m_PendingResources.front();
    m_PendingResources.pop_front();
    return S_OK;
}

HRESULT VX_SocketBufferManager::RemovePendingResource(VX_SocketBuffer* pBuffer) {
    if (!pBuffer)
        return SocketBufferManager_RemovePendingResource_SocketBufferObjNull;
    std::lock_guard<std::mutex> hold(m_PendingLock);
    // A linear search; only the first match is erased.
    auto found = std::find(m_PendingResources.begin(), m_PendingResources.end(), pBuffer);
    // An unlisted buffer leaves the list unchanged.
    if (found == m_PendingResources.end())
        return SocketBufferManager_RemovePendingResource_NotPending;
    m_PendingResources.erase(found);
    return S_OK;
}

std::size_t VX_SocketBufferManager::GetPendingResourceCount() {
    std::lock_guard<std::mutex> hold(m_PendingLock);
    return m_PendingResources.size();
}

}  // namespace VexNamespace
