// Public: socket start-up and the host name and address look-up of the service.
#pragma once

#include <string>
#include <vector>

#include "service/base/HResult.h"

namespace VexNamespace {

/// A host's name and its IPv4 addresses as dotted text, in resolver order.
struct VX_HostEntry {
    std::string sHostName;
    std::vector<std::string> Addresses;
};

/// Stateless. On Linux sockets need no start-up: StartupSocket only makes room for thousands of
/// descriptors, CleanupSocket does nothing; both exist so that callers keep one start and end.
class VX_SocketBase {
  public:
    VX_SocketBase() = default;
    virtual ~VX_SocketBase();

    /// Raises the process's soft descriptor limit to its hard limit. Always S_OK.
    HRESULT StartupSocket();
    HRESULT CleanupSocket();
    /// S_OK when TCP sockets can be made, else SocketBase_TestProtocol_NotFindRequiredProtocol.
    HRESULT TestProtocol();
    /// The local host name (at most 255 characters).
    HRESULT GetHostName(std::string& sHostName);
    /// The IPv4 addresses of a host name.
    HRESULT GetHostByName(const char* pHostName, VX_HostEntry& HostEntry);
};

}  // namespace VexNamespace
