// Internal: the choice of the address the TCP listener binds to.
#pragma once

#include <string>
#include <vector>

namespace VexNamespace {

struct ListenAddressChoice {
    std::string sAddress;  // dotted IPv4 text to listen on, or the host name's first address when
                           // bLoopbackOnly is set (shown on the console before the service gives up)
    bool bLoopbackOnly = false;
};

/// `configured` ($PEXWELL_LISTEN_ADDRESS) wins whenever it is not empty, loopback or not. Otherwise the
/// host name's first address outside 127.0.0.0/8; when the host name resolves to nothing else (Debian maps
/// it to 127.0.1.1), the first interface address outside 127.0.0.0/8; when there is none either, the
/// choice is loopback-only and the service cannot serve players.
ListenAddressChoice ChooseListenAddress(const std::string& configured,
                                        const std::vector<std::string>& hostAddresses,
                                        const std::vector<std::string>& interfaceAddresses);

}  // namespace VexNamespace
