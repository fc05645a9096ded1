/*
 * Translates errno values into the Winsock numbers declared beside it, and gives trace text for
 * some of those numbers. ToWinsockError folds several errno values onto one number, and any errno
 * it does not list becomes kWsaSystemCallFailure. LastSocketError applies it to the calling
 * thread's errno, so it must run right after the failing call, before anything else can change
 * errno.
 */
#include "platform/SocketError.h"

#include <cerrno>

namespace platform {

int ToWinsockError(int errnoValue) {
    switch (errnoValue) {
        // 0 passes through unchanged, so a caller that hands in errno after a success gets no
        // error.
        case 0:
            return 0;
        case ECONNABORTED:
            return kWsaConnectionAborted;
        case ECONNRESET:
            return kWsaConnectionReset;
        case ETIMEDOUT:
            return kWsaTimedOut;
        // Both a write to a closed peer and a socket shut for sending read as a shutdown.
        case EPIPE:
        case ESHUTDOWN:
            return kWsaShutdown;
        case ENOTCONN:
            return kWsaNotConnected;
        case EISCONN:
            return kWsaAlreadyConnected;
        // Where EWOULDBLOCK has the same value as EAGAIN, as on Linux, this case covers it too.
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
        // For example, EIO or ELOOP ends here.
        default:
            return kWsaSystemCallFailure;
    }
}

const char* SocketErrorText(int winsockError) {
    switch (winsockError) {
        // 0 has its own text, so a trace of a successful result stays readable.
        case 0:
            return "No error.";
        case kWsaOperationAborted:
            return "The operation was aborted because the socket was closed.";
        case kWsaTooManySockets:
            return "Too many open sockets.";
        case kWsaAddressInUse:
            return "The address is already in use.";
        case kWsaAddressNotAvailable:
            return "The address is not available on this machine.";
        case kWsaConnectionAborted:
            return "Software caused connection abort.";
        case kWsaConnectionReset:
            return "An existing connection was reset by the peer.";
        case kWsaNoBufferSpace:
            return "No buffer space is available.";
        case kWsaShutdown:
            return "The socket has been shut down.";
        case kWsaTimedOut:
            return "The connection timed out.";
        // Numbers without their own sentence, such as kWsaWouldBlock or kWsaHostNotFound, get this
        // generic one.
        default:
            return "A socket operation failed.";
    }
}

int LastSocketError() {
    return ToWinsockError(errno);
}

}  // namespace platform
