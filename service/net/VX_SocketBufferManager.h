// Public: the buffers one direction of a connection has in flight.
#pragma once

#include <cstddef>
#include <list>
#include <mutex>

#include "service/base/HResult.h"

namespace VexNamespace {

class VX_SocketBuffer;

/// A connection keeps one manager for its receives and one for its sends. A buffer is pushed before it
/// is posted and removed when its completion has been handled, so an empty manager means nothing of
/// that direction is in flight. Every operation is safe from any thread (one lock over the list).
///
/// The manager does not create buffers; buffers still listed when it is deleted are deleted with it
/// (their owner must make sure none of them is still posted by then).
class VX_SocketBufferManager {
  public:
    VX_SocketBufferManager() = default;
    virtual ~VX_SocketBufferManager();
    VX_SocketBufferManager(const VX_SocketBufferManager&) = delete;
    VX_SocketBufferManager& operator=(const VX_SocketBufferManager&) = delete;

    /// Appends `pBuffer` (not yet listed) as the newest buffer in flight.
    HRESULT PushPendingResource(VX_SocketBuffer* pBuffer);

    /// Takes the oldest buffer out of the list into `pBuffer`, or sets it to null when there is none.
    HRESULT PopPendingResource(VX_SocketBuffer*& pBuffer);

    /// Takes that very buffer out of the list (SocketBufferManager_RemovePendingResource_NotPending
    /// when it is not listed).
    HRESULT RemovePendingResource(VX_SocketBuffer* pBuffer);

    std::size_t GetPendingResourceCount();

  private:
    std::mutex m_PendingLock;
    std::list<VX_SocketBuffer*> m_PendingResources;  // oldest first
};

}  // namespace VexNamespace
