#include "platform/SocketError.h"

#include <cerrno>

namespace platform {

int ToWinsockError(int errnoValue) {
    switch (errnoValue) {
        case 0:
            return 0;
        case ECONNABORTED:
            return kWsaConnectionAborted;
        case ECONNRESET:
            return kWsaConnectionReset;
        case ETIMEDOUT:
            return kWsaTimedOut;
        case EPIPE:
        case ESHUTDOWN:
            return kWsaShutdown;
        case ENOTCONN:
            return kWsaNotConnected;
        case EISCONN:
            return kWsaAlreadyConnected;
        case EAGAIN:
            return kWsaWouldBlock;
        case EINPROGRESS:
        case EALREADY:
            return kWsaInProgress;
        case EFAULT:
            return kWsaBadAddress;
        case EINVAL:
            return kWsaInvalidArgument;
        case EMFILE:
        case ENFILE:
            return kWsaTooManySockets;
        case EBADF:
        case ENOTSOCK:
            return kWsaNotSocket;
        case EPROTONOSUPPORT:
            return kWsaProtocolNotSupported;
        case EAFNOSUPPORT:
            return kWsaAddressFamilyNotSupported;
        case EADDRINUSE:
            return kWsaAddressInUse;
        case EADDRNOTAVAIL:
            return kWsaAddressNotAvailable;
        case ENETDOWN:
        case ENETUNREACH:
            return kWsaNetworkDown;
        case ENOBUFS:
        case ENOMEM:
            return kWsaNoBufferSpace;
        case EACCES:
        case EPERM:
            return kWsaAccessDenied;
        case ECANCELED:
            return kWsaOperationAborted;
        default:
            return kWsaSystemCallFailure;
    }
}

int LastSocketError() {
    return ToWinsockError(errno);
}

}  // namespace platform
