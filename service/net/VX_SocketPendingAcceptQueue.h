// Public: the locked list of posted accepts (accept buffers, each knowing its socket container).
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "service/base/HResult.h"

namespace VexNamespace {

class VX_SocketBuffer;

/// Does not own the buffers; the server frees them when their accept completes or at release.
class VX_SocketPendingAcceptQueue {
  public:
    VX_SocketPendingAcceptQueue() = default;
    virtual ~VX_SocketPendingAcceptQueue();
    VX_SocketPendingAcceptQueue(const VX_SocketPendingAcceptQueue&) = delete;
    VX_SocketPendingAcceptQueue& operator=(const VX_SocketPendingAcceptQueue&) = delete;

    HRESULT Add(VX_SocketBuffer* pBuffer);
    HRESULT Remove(VX_SocketBuffer* pBuffer);
    /// Takes the oldest buffer out, or sets null.
    HRESULT PopFront(VX_SocketBuffer*& pBuffer);
    std::size_t GetCount();

    /// The buffers whose client has been connected for at least `nTimeOut` seconds (and not 0) without
    /// sending anything.
    HRESULT GetTimeOutPendingAcceptObj(std::uint32_t nTimeOut, std::vector<VX_SocketBuffer*>& TimedOut);

  private:
    std::mutex m_Lock;
    std::vector<VX_SocketBuffer*> m_Buffers;
};

}  // namespace VexNamespace
