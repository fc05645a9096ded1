// Public: one socket of the service with its overlapped posting calls.
#pragma once

#include <cstdint>
#include <mutex>

#include <netinet/in.h>
#include <sys/socket.h>

#include "service/base/HResult.h"

namespace platform {
class CompletionPort;
}

namespace VexNamespace {

class VX_DebugManager;
class VX_SocketBuffer;

/// Owns its socket (closed on destruction) unless the socket was attached from outside. Posting,
/// shutting down and closing are serialised by the container's lock, so the main thread (sends) and
/// the completion threads (receives) may post at the same time.
class VX_SocketContainer {
  public:
    VX_SocketContainer() = default;
    virtual ~VX_SocketContainer();
    VX_SocketContainer(const VX_SocketContainer&) = delete;
    VX_SocketContainer& operator=(const VX_SocketContainer&) = delete;

    /// Makes a new overlapped socket of that kind, closing any previous one.
    virtual HRESULT Initiation(VX_DebugManager* pDebugManager, int nAddressFamily, int nSocketType,
                               int nProtocol);
    /// Attaches an existing socket, which the container will not close.
    virtual HRESULT Initiation(VX_DebugManager* pDebugManager, int nSocket);
    /// Seconds since the connection was made; 0 while none is.
    virtual HRESULT GetConnectTime(std::uint32_t& nSeconds);

    /// Associates the socket with the port; completions of its operations carry `nKey`. The port is
    /// borrowed and must outlive every operation posted through the container. 0, or the Winsock error.
    HRESULT AssociateCompletionPort(platform::CompletionPort* pCompletionPort, std::uintptr_t nKey);
    platform::CompletionPort* GetCompletionPort() const { return m_pCompletionPort; }

    /// Marks the buffer as a receive and posts it into its whole capacity.
    HRESULT PostReceive(VX_SocketBuffer* pBuffer);
    /// Marks the buffer as a send and posts its whole capacity.
    HRESULT PostSend(VX_SocketBuffer* pBuffer);
    /// Both directions; receives end at once, sends already posted still go out.
    HRESULT Shutdown();
    /// Closes the socket; operations still pending complete as aborted.
    HRESULT Close();

    int GetSocket();
    int GetAddressFamily() const { return m_nAddressFamily; }
    int GetSocketType() const { return m_nSocketType; }
    int GetProtocol() const { return m_nProtocol; }

  protected:
    /// For the owner of the port when it destroys the port: nothing is posted through it any more.
    void ForgetCompletionPort();

    VX_DebugManager* m_pDebugManager = nullptr;
    std::mutex m_Lock;

  private:
    bool m_bAttached = false;
    int m_nSocket = -1;
    int m_nAddressFamily = AF_INET;
    int m_nSocketType = SOCK_STREAM;
    int m_nProtocol = IPPROTO_TCP;
    platform::CompletionPort* m_pCompletionPort = nullptr;
};

}  // namespace VexNamespace
