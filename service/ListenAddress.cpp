/*
 * Picks the address the TCP listener binds to. A configured address that is not empty is used as
 * given. Otherwise the first non-loopback IPv4 text is taken, from the host name's addresses first
 * and then from the interfaces.
 */
#include "service/ListenAddress.h"

#include "platform/HostAddress.h"

namespace VexNamespace {

ListenAddressChoice ChooseListenAddress(const std::string& configured,
                                        const std::vector<std::string>& hostAddresses,
                                        const std::vector<std::string>& interfaceAddresses) {
    if (!configured.empty())
        return {configured, false};
    for (const auto* list : {&hostAddresses, &interfaceAddresses}) {
        for (const std::string& address : *list) {
            if (!platform::IsLoopbackIPv4(address))
                return {address, false};
        }
    }
    return {hostAddresses.empty() ? std::string("127.0.0.1") : hostAddresses.front(), true};
}

}  // namespace VexNamespace
