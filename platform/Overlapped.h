// Public: the record that identifies one posted socket operation on the completion port.
#pragma once

#include <cstddef>

namespace platform {

/// Embedded in the caller's I/O buffer and handed back with the operation's completion, so that the
/// caller finds its buffer again through `pOwner`. While the operation is pending, every field but
/// `pOwner` belongs to the completion port.
struct Overlapped {
    void* pOwner = nullptr;  // the caller's object (an I/O buffer); never touched by the port

    // Completion-port bookkeeping for the pending operation.
    char* pData = nullptr;       // where received bytes go / where bytes to send come from
    std::size_t nCapacity = 0;   // receive: room in pData; send: bytes to send
    std::size_t nDone = 0;       // bytes already transferred
    int nKind = 0;               // the port's own operation kind while pending, 0 when idle
};

}  // namespace platform
