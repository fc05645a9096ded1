// Public: the record that identifies one posted socket operation on the completion port.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

/// An IPv4 address: `nAddress` in network byte order (as on the wire), `nPort` in host order.
struct SocketAddress {
    std::uint32_t nAddress = 0;
    std::uint16_t nPort = 0;
};

/// Embedded in the caller's I/O buffer and handed back with the operation's completion, so that the
/// caller finds its buffer again through `pOwner`. While the operation is pending, every field but
/// `pOwner` belongs to the completion port; after the completion the caller may read the results.
struct Overlapped {
    void* pOwner = nullptr;  // the caller's object (an I/O buffer); never touched by the port

    // Completion-port bookkeeping for the pending operation.
    char* pData = nullptr;        // where received bytes go / where bytes to send come from
    std::size_t nCapacity = 0;    // receive: room in pData; send: bytes to send
    std::size_t nDone = 0;        // bytes already transferred
    int nKind = 0;                // the port's own operation kind while pending, 0 when idle
    Overlapped* pNext = nullptr;  // the next operation queued behind this one on the same socket
    int nAcceptSocket = -1;       // accept: the socket that takes over the accepted connection

    // Results, valid once the completion has been dequeued.
    int nError = 0;               // Winsock error number of a failed operation, 0 after success
    SocketAddress LocalAddress;   // accept: the connection's local end
    SocketAddress RemoteAddress;  // accept: the client's end
};

}  // namespace platform
