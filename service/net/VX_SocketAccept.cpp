/*
 * Posts accepts on a listening socket through the completion port of the listening container, and
 * reads back the two addresses of an accepted connection. Initiation stores the debug manager and
 * the listening container under the lock. PostPendingAccept must come after Initiation, because it
 * takes the port from that container and fails while there is none. Each accept targets the socket
 * of the buffer's own container, and the buffer is marked as an accept so the completion handling
 * can dispatch on it. The address readers copy what the buffer's overlapped record holds, so they
 * are meaningful only once the accept has completed.
 */
#include "service/net/VX_SocketAccept.h"

#include "platform/CompletionPort.h"
#include "platform/Sockets.h"
#include "service/net/SocketServerResultCodes.h"
#include "service/net/VX_SocketBuffer.h"
#include "service/net/VX_SocketContainer.h"

namespace VexNamespace {

VX_SocketAccept::~VX_SocketAccept() = default;

// A null debug manager is checked before a null container, so when both are null the debug-manager
// code is returned. Both pointers are borrowed, and a later call replaces them.
HRESULT VX_SocketAccept::Initiation(VX_DebugManager* pDebugManager, VX_SocketContainer* pListenContainer) {
    if (!pDebugManager)
        return SocketAccept_Initiation_DebugManagerNull;
    if (!pListenContainer)
        return SocketAccept_Initiation_SocketContainerObjNull;
    std::lock_guard<std::mutex> hold(m_Lock);
    m_pDebugManager = pDebugManager;
    m_pListenContainer = pListenContainer;
    return S_OK;
}

HRESULT VX_SocketAccept::PostPendingAccept(VX_SocketBuffer* pBuffer) {
    if (!pBuffer)
        return SocketAccept_PostPendingAccept_SocketBufferObjNull;
    std::lock_guard<std::mutex> hold(m_Lock);
    VX_SocketContainer* pContainer = pBuffer->GetSocketContainer();
    platform::CompletionPort* pPort = m_pListenContainer ? m_pListenContainer->GetCompletionPort() : nullptr;
    // Data length is capacity minus kAcceptAddressReserve, so a buffer of 288 bytes (2 * 144) is
    // refused and one of 289 posts with one data byte; the check also keeps the subtraction below
    // from wrapping.
    if (!pContainer || !pPort || pBuffer->GetBufferSize() <= kAcceptAddressReserve) {
        return SocketAccept_PostPendingAccept_AcceptExFail;
    }
    // The flag is set before the post, since the completion may be dequeued on another thread as
    // soon as the post is made.
    pBuffer->SetOperationFlag(SocketOperationFlag_Accept);
    int nError =
        pPort->PostAccept(m_pListenContainer->GetSocket(), pContainer->GetSocket(), pBuffer->GetOverlapped(),
                          pBuffer->GetBuffer(), pBuffer->GetBufferSize() - kAcceptAddressReserve);
    // Any nonzero platform error collapses into one code, and the error value itself is not kept.
    return nError == 0 ? S_OK : SocketAccept_PostPendingAccept_AcceptExFail;
}

HRESULT VX_SocketAccept::GetAcceptExSockaAddress(VX_SocketBuffer* pBuffer, std::string& sLocalIP,
                                                 std::string& sRemoteIP, std::string& sLocalPort,
                                                 std::string& sRemotePort) {
    platform::SocketAddress local;
    platform::SocketAddress remote;
    // A failure code is passed on unchanged, and the four strings keep their previous contents.
    HRESULT hr = GetAcceptExSockaddrs(pBuffer, local, remote);
    if (hr != S_OK)
        return hr;
    sLocalIP = platform::FormatIPv4(local.nAddress);
    sRemoteIP = platform::FormatIPv4(remote.nAddress);
    // Ports become plain decimal text, for example 8080 becomes "8080".
    sLocalPort = std::to_string(local.nPort);
    sRemotePort = std::to_string(remote.nPort);
    return S_OK;
}

HRESULT VX_SocketAccept::GetAcceptExSockaddrs(VX_SocketBuffer* pBuffer, platform::SocketAddress& LocalAddress,
                                              platform::SocketAddress& RemoteAddress) {
    // A null buffer reports the same null-buffer code that PostPendingAccept uses.
    if (!pBuffer)
        return SocketAccept_PostPendingAccept_SocketBufferObjNull;
    // Nothing here checks that an accept has completed; the record's current contents are copied
    // as they are.
    LocalAddress = pBuffer->GetOverlapped()->LocalAddress;
    RemoteAddress = pBuffer->GetOverlapped()->RemoteAddress;
    return S_OK;
}

}  // namespace VexNamespace
