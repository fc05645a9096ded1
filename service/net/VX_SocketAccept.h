// Public: posts accepts on the listening socket and reads an accepted connection's addresses.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "platform/Overlapped.h"
#include "service/base/HResult.h"

namespace VexNamespace {

class VX_DebugManager;
class VX_SocketBuffer;
class VX_SocketContainer;

/// An accept receives the client's first data into the buffer, up to its capacity less
/// kAcceptAddressReserve bytes (the room an accept keeps for the two addresses), and completes only
/// once the client has sent something. The listening container is borrowed and must be associated
/// with the completion port before the first post.
class VX_SocketAccept {
  public:
    static constexpr std::uint32_t kAcceptAddressReserve = 2 * 144;

    VX_SocketAccept() = default;
    virtual ~VX_SocketAccept();
    VX_SocketAccept(const VX_SocketAccept&) = delete;
    VX_SocketAccept& operator=(const VX_SocketAccept&) = delete;

    virtual HRESULT Initiation(VX_DebugManager* pDebugManager, VX_SocketContainer* pListenContainer);
    /// Posts an accept onto the buffer's own socket container.
    virtual HRESULT PostPendingAccept(VX_SocketBuffer* pBuffer);
    /// Dotted IPs and decimal ports of an accept that has completed.
    virtual HRESULT GetAcceptExSockaAddress(VX_SocketBuffer* pBuffer, std::string& sLocalIP,
                                            std::string& sRemoteIP, std::string& sLocalPort,
                                            std::string& sRemotePort);
    virtual HRESULT GetAcceptExSockaddrs(VX_SocketBuffer* pBuffer, platform::SocketAddress& LocalAddress,
                                         platform::SocketAddress& RemoteAddress);

  private:
    std::mutex m_Lock;
    VX_DebugManager* m_pDebugManager = nullptr;
    VX_SocketContainer* m_pListenContainer = nullptr;
};

}  // namespace VexNamespace
