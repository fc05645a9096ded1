/*
 * Binds the container's socket to a dotted IPv4 address and port, puts it into listening state,
 * and converts platform errors into listen codes. The text overloads funnel into the numeric one.
 * GetListenPort asks the socket for its bound local address. The container's Initiation must come
 * first, or GetSocket returns -1 and the bind fails.
 */
#include "service/net/VX_SocketListen.h"

#include <cstdlib>

#include "platform/SocketError.h"
#include "platform/Sockets.h"
#include "service/net/SocketServerResultCodes.h"

namespace VexNamespace {

namespace {

// Codes shared by bind and listen failures; the rest differ per call.
HRESULT CommonCode(int nError) {
    // Errors outside this set give S_OK, which is zero, so callers can test the result as "no
    // shared code".
    switch (nError) {
        case 10093:
            return SocketListen_NotInitialised;
        case platform::kWsaNetworkDown:
            return SocketListen_NetworkDown;
        case platform::kWsaAddressInUse:
            return SocketListen_AddressInUse;
        case platform::kWsaInProgress:
            return SocketListen_InProgress;
        case platform::kWsaInvalidArgument:
            return SocketListen_InvalidArgument;
        case platform::kWsaNoBufferSpace:
            return SocketListen_NoBufferSpace;
        case platform::kWsaNotSocket:
            return SocketListen_NotSocket;
        default:
            return S_OK;
    }
}

HRESULT BindCode(int nError) {
    // Shared codes take precedence; otherwise the bind table applies, and SocketListen_Bind_Fail
    // covers the rest.
    if (HRESULT hr = CommonCode(nError))
        return hr;
    switch (nError) {
        case platform::kWsaAccessDenied:
            return SocketListen_Bind_AccessDenied;
        case platform::kWsaAddressNotAvailable:
            return SocketListen_Bind_AddressNotAvailable;
        case platform::kWsaBadAddress:
            return SocketListen_Bind_BadAddress;
        default:
            return SocketListen_Bind_Fail;
    }
}

HRESULT ListenCode(int nError) {
    // Same precedence as for bind, with SocketListen_Listen_Fail covering the rest.
    if (HRESULT hr = CommonCode(nError))
        return hr;
    switch (nError) {
        case platform::kWsaAlreadyConnected:
            return SocketListen_Listen_AlreadyConnected;
        case platform::kWsaTooManySockets:
            return SocketListen_Listen_TooManySockets;
        case 10045:
            return SocketListen_Listen_NotSupported;
        default:
            return SocketListen_Listen_Fail;
    }
}

}  // namespace

VX_SocketListen::~VX_SocketListen() = default;

HRESULT VX_SocketListen::Listen(const char* pIP, int nPort, int nBacklog) {
    std::uint32_t nAddress = 0;
    // An address that doesn't parse fails before any socket call.
    if (!platform::ParseIPv4(pIP, nAddress))
        return SocketListen_Listen_IPInvalid;
    const int nSocket = GetSocket();
    // The port is cast to 16 bits, so callers pass a value in 0..65535.
    int nError = platform::BindSocket(nSocket, {nAddress, static_cast<std::uint16_t>(nPort)});
    // When the bind fails, listen is never attempted.
    if (nError != 0)
        return BindCode(nError);
    nError = platform::ListenSocket(nSocket, nBacklog);
    return nError == 0 ? S_OK : ListenCode(nError);
}

HRESULT VX_SocketListen::Listen(const char* pIP, const char* pPort, int nBacklog) {
    // Null or empty port text is rejected before any parsing.
    if (!pPort || !*pPort)
        return SocketListen_Listen_PortNull;
    // atoi reads the leading decimal digits and gives 0 when there are none. For example, "8080x"
    // gives 8080, and "abc" gives 0, which lets the system choose the port.
    return Listen(pIP, std::atoi(pPort), nBacklog);
}

HRESULT VX_SocketListen::Listen(const std::string& sIP, const std::string& sPort, int nBacklog) {
    return Listen(sIP.c_str(), sPort.c_str(), nBacklog);
}

std::uint16_t VX_SocketListen::GetListenPort() {
    platform::SocketAddress address;
    // Returns 0 when the local address can't be read.
    return platform::GetLocalAddress(GetSocket(), address) == 0 ? address.nPort : 0;
}

}  // namespace VexNamespace
