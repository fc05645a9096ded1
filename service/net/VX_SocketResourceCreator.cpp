/*
 * Creates the network layer's buffers and socket containers with non-throwing new and initialises
 * them; an object whose initialisation fails is deleted at once. Every Get therefore returns S_OK
 * with a ready object, or an error with a null pointer. Buffers and containers have separate
 * locks, and their creation and deletion each happen under the matching one. GetAcceptResource
 * pairs one buffer with one new container, and FreeAcceptResource frees both halves of such a
 * pair.
 */
#include "service/net/VX_SocketResourceCreator.h"

#include <new>

#include "service/base/VX_DebugManager.h"
#include "service/net/SocketServerResultCodes.h"
#include "service/net/VX_SocketBuffer.h"
#include "service/net/VX_SocketContainer.h"

namespace VexNamespace {

VX_SocketResourceCreator::~VX_SocketResourceCreator() = default;

// The stored debug manager is handed to every container made later, so this must run before any
// GetSocketContainerObj call.
HRESULT VX_SocketResourceCreator::Initiation(VX_DebugManager* pDebugManager) {
    if (!pDebugManager)
        return SocketResourceCreator_Initiation_DebugManagerNull;
    m_pDebugManager = pDebugManager;
    return S_OK;
}

HRESULT VX_SocketResourceCreator::GetAcceptResource(VX_SocketBuffer*& pBuffer, std::uint32_t nBufferSize,
                                                    int nAddressFamily, int nSocketType, int nProtocol) {
    // Cleared first, so every failing path leaves the caller's pointer null.
    pBuffer = nullptr;
    HRESULT hr = GetSocketBufferObj(pBuffer, nBufferSize);
    if (hr != S_OK)
        return hr;
    VX_SocketContainer* pContainer = nullptr;
    hr = GetSocketContainerObj(pContainer, nAddressFamily, nSocketType, nProtocol);
    // The buffer made just before is freed, so a failed pair leaks neither half.
    if (hr != S_OK) {
        FreeSocketBufferObj(pBuffer);
        pBuffer = nullptr;
        return hr;
    }
    // This link is how FreeAcceptResource, and the server, later reach the container from the
    // buffer alone.
    pBuffer->SetSocketContainer(pContainer);
    return S_OK;
}

HRESULT VX_SocketResourceCreator::GetSocketBufferObj(VX_SocketBuffer*& pBuffer, std::uint32_t nBufferSize) {
    std::lock_guard<std::mutex> hold(m_BufferLock);
    pBuffer = new (std::nothrow) VX_SocketBuffer;
    if (!pBuffer) {
        TraceMessage("SocketResourceCreator GetSocketBufferObj CreateNewSocketBufferObjectFail. \r\n");
        return SocketResourceCreator_GetSocketBufferObj_CreateNewSocketBufferObjectFail;
    }
    // The error from CreateBuffer is passed through unchanged after the half-made buffer is
    // deleted.
    HRESULT hr = pBuffer->CreateBuffer(nBufferSize);
    if (hr != S_OK) {
        delete pBuffer;
        pBuffer = nullptr;
    }
    return hr;
}

HRESULT VX_SocketResourceCreator::GetSocketContainerObj(VX_SocketContainer*& pContainer, int nAddressFamily,
                                                        int nSocketType, int nProtocol) {
    std::lock_guard<std::mutex> hold(m_ContainerLock);
    pContainer = new (std::nothrow) VX_SocketContainer;
    if (!pContainer) {
        TraceMessage("SocketResourceCreator GetSocketContainerObj CreateNewSocketContainerObjectFail. \r\n");
        return SocketResourceCreator_GetSocketContainerObj_CreateNewSocketContainerObjectFail;
    }
    // The container gets whatever debug manager Initiation stored, which is null if Initiation was
    // never called.
    HRESULT hr = pContainer->Initiation(m_pDebugManager, nAddressFamily, nSocketType, nProtocol);
    if (hr != S_OK) {
        delete pContainer;
        pContainer = nullptr;
    }
    return hr;
}

HRESULT VX_SocketResourceCreator::GetSocketContainerObj(VX_SocketContainer*& pContainer, int nSocket) {
    std::lock_guard<std::mutex> hold(m_ContainerLock);
    pContainer = new (std::nothrow) VX_SocketContainer;
    if (!pContainer) {
        TraceMessage("SocketResourceCreator GetSocketContainerObj CreateNewSocketContainerObjectFail. \r\n");
        return SocketResourceCreator_GetSocketContainerObj_CreateNewSocketContainerObjectFail;
    }
    // This overload wraps an existing socket descriptor instead of creating a socket.
    HRESULT hr = pContainer->Initiation(m_pDebugManager, nSocket);
    if (hr != S_OK) {
        delete pContainer;
        pContainer = nullptr;
    }
    return hr;
}

HRESULT VX_SocketResourceCreator::FreeSocketBufferObj(VX_SocketBuffer* pBuffer) {
    std::lock_guard<std::mutex> hold(m_BufferLock);
    // Deleting null is a no-op, so a null buffer also returns S_OK.
    delete pBuffer;
    return S_OK;
}

HRESULT VX_SocketResourceCreator::FreeAcceptResource(VX_SocketBuffer* pBuffer) {
    // A null buffer counts as nothing to free.
    if (!pBuffer)
        return S_OK;
    // The container is reached through the buffer, so it must be freed before the buffer is
    // deleted. Its result is not checked, and the buffer's result is returned.
    FreeSocketContainerObj(pBuffer->GetSocketContainer());
    return FreeSocketBufferObj(pBuffer);
}

HRESULT VX_SocketResourceCreator::FreeSocketContainerObj(VX_SocketContainer* pContainer) {
    std::lock_guard<std::mutex> hold(m_ContainerLock);
    delete pContainer;
    return S_OK;
}

}  // namespace VexNamespace
