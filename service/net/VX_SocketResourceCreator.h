// Public: creates and frees the I/O buffers and socket containers of the network layer.
#pragma once

#include <cstdint>
#include <mutex>

#include <netinet/in.h>
#include <sys/socket.h>

#include "service/base/HResult.h"

namespace VexNamespace {

class VX_DebugManager;
class VX_SocketBuffer;
class VX_SocketContainer;

/// Keeps no pool: every Get creates, every Free deletes. Safe from any thread.
class VX_SocketResourceCreator {
  public:
    VX_SocketResourceCreator() = default;
    virtual ~VX_SocketResourceCreator();
    VX_SocketResourceCreator(const VX_SocketResourceCreator&) = delete;
    VX_SocketResourceCreator& operator=(const VX_SocketResourceCreator&) = delete;

    virtual HRESULT Initiation(VX_DebugManager* pDebugManager);
    /// A buffer of `nBufferSize` bytes and a new socket container, the buffer's owner set to it.
    virtual HRESULT GetAcceptResource(VX_SocketBuffer*& pBuffer, std::uint32_t nBufferSize,
                                      int nAddressFamily = AF_INET, int nSocketType = SOCK_STREAM,
                                      int nProtocol = IPPROTO_TCP);
    /// A zero-filled buffer of `nBufferSize` bytes, used length 0.
    virtual HRESULT GetSocketBufferObj(VX_SocketBuffer*& pBuffer, std::uint32_t nBufferSize);
    /// A container with a new overlapped socket.
    virtual HRESULT GetSocketContainerObj(VX_SocketContainer*& pContainer, int nAddressFamily,
                                          int nSocketType, int nProtocol);
    /// A container attached to an existing socket (which it will not close).
    virtual HRESULT GetSocketContainerObj(VX_SocketContainer*& pContainer, int nSocket);

    HRESULT FreeSocketBufferObj(VX_SocketBuffer* pBuffer);
    /// Frees the buffer and the container it belongs to (closing the container's socket).
    HRESULT FreeAcceptResource(VX_SocketBuffer* pBuffer);
    HRESULT FreeSocketContainerObj(VX_SocketContainer* pContainer);

  private:
    VX_DebugManager* m_pDebugManager = nullptr;
    std::mutex m_BufferLock;
    std::mutex m_ContainerLock;
};

}  // namespace VexNamespace
