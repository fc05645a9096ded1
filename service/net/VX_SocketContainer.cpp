/*
 * Wraps one socket together with the completion port it was associated with. A container either
 * creates its own socket, which it closes on Close, on re-Initiation and on destruction, or
 * attaches an existing socket, which it never closes. Posting needs AssociateCompletionPort first,
 * because both post calls fail while m_pCompletionPort is null. Each post marks the buffer's
 * operation and hands the buffer's overlapped record and data to the port. The posting,
 * association, shutdown, close and query calls hold m_Lock.
 */
#include "service/net/VX_SocketContainer.h"

#include "platform/CompletionPort.h"
#include "platform/SocketError.h"
#include "platform/Sockets.h"
#include "service/base/VX_DebugManager.h"
#include "service/net/SocketServerResultCodes.h"
#include "service/net/VX_SocketBuffer.h"

namespace VexNamespace {

namespace {

// Maps the error from socket creation to a specific Initiation code; any error not listed becomes
// the generic socket-creation failure.
HRESULT SocketCreationCode(int nError) {
    switch (nError) {
        case 10093:
            return SocketContainer_Initiation_NotInitialised;
        case platform::kWsaNetworkDown:
            return SocketContainer_Initiation_NetworkDown;
        case platform::kWsaAddressFamilyNotSupported:
            return SocketContainer_Initiation_AddressFamilyNotSupported;
        case platform::kWsaInProgress:
            return SocketContainer_Initiation_InProgress;
        case platform::kWsaTooManySockets:
            return SocketContainer_Initiation_TooManySockets;
        case platform::kWsaNoBufferSpace:
            return SocketContainer_Initiation_NoBufferSpace;
        case platform::kWsaProtocolNotSupported:
            return SocketContainer_Initiation_ProtocolNotSupported;
        case 10041:
            return SocketContainer_Initiation_WrongProtocolType;
        case 10044:
            return SocketContainer_Initiation_SocketTypeNotSupported;
        default:
            return SocketContainer_Initiation_WSASocketFail;
    }
}

}  // namespace

VX_SocketContainer::~VX_SocketContainer() {
    // An attached socket belongs to someone else and stays open.
    if (m_nSocket >= 0 && !m_bAttached)
        platform::CloseSocket(m_nSocket);
}

HRESULT VX_SocketContainer::Initiation(VX_DebugManager* pDebugManager, int nAddressFamily, int nSocketType,
                                       int nProtocol) {
    if (!pDebugManager)
        return SocketContainer_Initiation_DebugManagerNull;
    std::lock_guard<std::mutex> hold(m_Lock);
    m_pDebugManager = pDebugManager;
    // A previously owned socket is closed before the new one is made.
    if (m_nSocket >= 0 && !m_bAttached)
        platform::CloseSocket(m_nSocket);
    // State is reset before creation, so a failed attempt leaves the container with no socket and
    // no port.
    m_nSocket = -1;
    m_bAttached = false;
    m_pCompletionPort = nullptr;
    int nError = 0;
    int nSocket = platform::CreateSocket(nAddressFamily, nSocketType, nProtocol, nError);
    if (nSocket == platform::kInvalidSocket) {
        TraceMessage(" SocketContainer Initiation WSASocketFail. WSALastError:0x%08x \r\n%s\r\n", nError,
                     platform::SocketErrorText(nError));
        return SocketCreationCode(nError);
    }
    m_nSocket = nSocket;
    // The socket kind is recorded only after creation succeeds.
    m_nAddressFamily = nAddressFamily;
    m_nSocketType = nSocketType;
    m_nProtocol = nProtocol;
    return S_OK;
}

HRESULT VX_SocketContainer::Initiation(VX_DebugManager* pDebugManager, int nSocket) {
    if (!pDebugManager)
        return SocketContainer_Initiation_DebugManagerNull;
    int nFamily = 0;
    int nType = 0;
    int nProtocol = 0;
    // Reads the socket's family, type and protocol before taking the lock; if they can't be read,
    // the container is left untouched.
    if (platform::GetSocketKind(nSocket, nFamily, nType, nProtocol) != 0) {
        return SocketContainer_Initiation_SocketInfoUnreadable;
    }
    std::lock_guard<std::mutex> hold(m_Lock);
    m_pDebugManager = pDebugManager;
    if (m_nSocket >= 0 && !m_bAttached)
        platform::CloseSocket(m_nSocket);
    m_nSocket = nSocket;
    // Marked as attached, so Close, re-Initiation and the destructor all leave this socket open.
    m_bAttached = true;
    // Any earlier port association is dropped, so the attached socket must be associated again
    // before anything is posted.
    m_pCompletionPort = nullptr;
    m_nAddressFamily = nFamily;
    m_nSocketType = nType;
    m_nProtocol = nProtocol;
    return S_OK;
}

HRESULT VX_SocketContainer::GetConnectTime(std::uint32_t& nSeconds) {
    std::lock_guard<std::mutex> hold(m_Lock);
    nSeconds = 0;
    // With no socket the result is 0 seconds and S_OK.
    if (m_nSocket < 0)
        return S_OK;
    return platform::GetConnectTime(m_nSocket, nSeconds) == 0 ? S_OK : SocketContainer_GetConnectTime_Fail;
}

HRESULT VX_SocketContainer::AssociateCompletionPort(platform::CompletionPort* pCompletionPort,
                                                    std::uintptr_t nKey) {
    std::lock_guard<std::mutex> hold(m_Lock);
    if (!pCompletionPort || m_nSocket < 0)
        return platform::kWsaNotSocket;
    int nError = pCompletionPort->Associate(m_nSocket, nKey);
    if (nError != 0)
        return static_cast<HRESULT>(nError);
    // The port is stored only on success, and that is what lets the post calls go ahead.
    m_pCompletionPort = pCompletionPort;
    return S_OK;
}

HRESULT VX_SocketContainer::PostReceive(VX_SocketBuffer* pBuffer) {
    std::lock_guard<std::mutex> hold(m_Lock);
    // Without an associated port the buffer is neither marked nor posted.
    if (!pBuffer || !m_pCompletionPort)
        return SocketContainer_PostReceive_Fail;
    pBuffer->SetOperationFlag(SocketOperationFlag_Receive);
    // The receive may fill the whole capacity; the used length is not consulted.
    int nError = m_pCompletionPort->PostReceive(m_nSocket, pBuffer->GetOverlapped(), pBuffer->GetBuffer(),
                                                pBuffer->GetBufferSize());
    return nError == 0 ? S_OK : SocketContainer_PostReceive_Fail;
}

HRESULT VX_SocketContainer::PostSend(VX_SocketBuffer* pBuffer) {
    std::lock_guard<std::mutex> hold(m_Lock);
    if (!pBuffer || !m_pCompletionPort)
        return SocketContainer_PostSend_Fail;
    pBuffer->SetOperationFlag(SocketOperationFlag_Send);
    // The full capacity is sent whatever the used length is.
    int nError = m_pCompletionPort->PostSend(m_nSocket, pBuffer->GetOverlapped(), pBuffer->GetBuffer(),
                                             pBuffer->GetBufferSize());
    return nError == 0 ? S_OK : SocketContainer_PostSend_Fail;
}

HRESULT VX_SocketContainer::Shutdown() {
    std::lock_guard<std::mutex> hold(m_Lock);
    if (m_nSocket < 0)
        return SocketContainer_Shutdown_Fail;
    return platform::ShutdownSocket(m_nSocket) == 0 ? S_OK : SocketContainer_Shutdown_Fail;
}

HRESULT VX_SocketContainer::Close() {
    std::lock_guard<std::mutex> hold(m_Lock);
    // An attached socket is forgotten without being closed.
    if (m_nSocket >= 0 && !m_bAttached)
        platform::CloseSocket(m_nSocket);
    // With both the socket and the port cleared, later posts fail until a new Initiation and
    // association.
    m_nSocket = -1;
    m_pCompletionPort = nullptr;
    return S_OK;
}

void VX_SocketContainer::ForgetCompletionPort() {
    std::lock_guard<std::mutex> hold(m_Lock);
    // Only the pointer is cleared; the socket stays open.
    m_pCompletionPort = nullptr;
}

int VX_SocketContainer::GetSocket() {
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_nSocket;
}

}  // namespace VexNamespace
