// Public: the listening socket: bind to an IPv4 address and port, and listen.
#pragma once

#include <cstdint>
#include <string>

#include "service/net/VX_SocketContainer.h"

namespace VexNamespace {

class VX_SocketListen : public VX_SocketContainer {
  public:
    VX_SocketListen() = default;
    ~VX_SocketListen() override;

    /// Binds to the dotted IPv4 address and port and listens with the backlog.
    virtual HRESULT Listen(const char* pIP, int nPort, int nBacklog);
    /// As above with the port as decimal text.
    virtual HRESULT Listen(const char* pIP, const char* pPort, int nBacklog);
    virtual HRESULT Listen(const std::string& sIP, const std::string& sPort, int nBacklog);

    /// The port actually bound (the one the system chose when port 0 was asked for); 0 before Listen.
    std::uint16_t GetListenPort();
};

}  // namespace VexNamespace
