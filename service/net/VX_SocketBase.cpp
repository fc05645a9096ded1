/*
 * Thin wrappers over the platform socket helpers that turn their results into the service's
 * HRESULT codes. StartupSocket raises the descriptor limit and CleanupSocket does nothing, and
 * neither can fail. GetHostName maps each known platform error to its own code, and GetHostByName
 * turns every resolved IPv4 address into dotted text.
 */
#include "service/net/VX_SocketBase.h"

#include "platform/SocketError.h"
#include "platform/Sockets.h"
#include "service/net/SocketResultCodes.h"

namespace VexNamespace {

VX_SocketBase::~VX_SocketBase() = default;

HRESULT VX_SocketBase::StartupSocket() {
    platform::RaiseDescriptorLimit();
    return S_OK;
}

HRESULT VX_SocketBase::CleanupSocket() {
    return S_OK;
}

HRESULT VX_SocketBase::TestProtocol() {
    return platform::IsTcpAvailable() ? S_OK : SocketBase_TestProtocol_NotFindRequiredProtocol;
}

HRESULT VX_SocketBase::GetHostName(std::string& sHostName) {
    sHostName.clear();
    switch (platform::GetLocalHostName(sHostName)) {
        case 0:
            // Longer names are cut to 255 characters, so a 300-character name keeps its first 255.
            if (sHostName.size() > 255)
                sHostName.resize(255);
            return S_OK;
        case platform::kWsaBadAddress:
            return SocketBase_GetHostName_HostNameInvalid;
        case platform::kWsaNetworkDown:
            return SocketBase_GetHostName_NetworkIsDown;
        // Any other nonzero result becomes the generic gethostname failure code.
        default:
            return SocketBase_GetHostName_gethostnameFail;
    }
}

HRESULT VX_SocketBase::GetHostByName(const char* pHostName, VX_HostEntry& HostEntry) {
    // The entry is reset first, so every failure, including a null name, leaves it empty.
    HostEntry = VX_HostEntry{};
    if (!pHostName)
        return SocketBase_GetHostByName_HostNameInvalid;
    std::vector<std::uint32_t> addresses;
    // Any nonzero resolver result maps to one code, and the name is not stored.
    if (platform::ResolveHostIPv4(pHostName, addresses) != 0)
        return SocketBase_GetHostByName_gethostbynameFail;
    HostEntry.sHostName = pHostName;
    // Addresses are kept in the order the resolver returned them.
    for (std::uint32_t address : addresses)
        HostEntry.Addresses.push_back(platform::FormatIPv4(address));
    return S_OK;
}

}  // namespace VexNamespace
