// Public: one overlapped I/O buffer of a socket (accept, receive or send).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/Overlapped.h"
#include "service/base/HResult.h"

namespace VexNamespace {

class VX_SocketContainer;

/// What a buffer was last posted for; the completion handling dispatches on it.
inline constexpr int SocketOperationFlag_Accept = 1;
inline constexpr int SocketOperationFlag_Receive = 2;
inline constexpr int SocketOperationFlag_Send = 3;

/// A buffer belongs to one operation at a time: whoever posts it hands it to the completion port, and
/// the thread that dequeues its completion gets it back. It has no lock of its own.
///
/// The embedded overlapped record points back at the buffer (`pOwner`), so a completion leads to its
/// buffer through FromOverlapped. The buffer must therefore stay at its address while it is posted.
class VX_SocketBuffer {
  public:
    /// Largest capacity CreateBuffer accepts, in bytes.
    static constexpr std::uint32_t kMaxBufferSize = 0x400000;

    VX_SocketBuffer();
    virtual ~VX_SocketBuffer();
    VX_SocketBuffer(const VX_SocketBuffer&) = delete;
    VX_SocketBuffer& operator=(const VX_SocketBuffer&) = delete;

    /// Replaces the data with `nSize` zero-filled bytes and empties the buffer (used length 0).
    /// 0 leaves it without data. Fails with SocketBuffer_CreateBuffer_BufferSizeTooLarge above
    /// kMaxBufferSize and SocketBuffer_CreateBuffer_NewBufferFail when memory runs out; the old data is
    /// gone in both cases.
    HRESULT CreateBuffer(std::uint32_t nSize);

    /// Sets how many bytes of the data are in use (received or to send), at most the capacity.
    HRESULT SetBufferUseLength(std::uint32_t nUseLength);

    /// Appends `nSize` bytes at the used length. Null `pData` or `nSize` 0 adds nothing.
    HRESULT AddData(const void* pData, std::uint32_t nSize);

    char* GetBuffer() { return m_pBuffer.get(); }
    const char* GetBuffer() const { return m_pBuffer.get(); }
    std::uint32_t GetBufferSize() const { return m_nBufferSize; }
    std::uint32_t GetBufferUseLength() const { return m_nUseLength; }

    int GetOperationFlag() const { return m_nOperationFlag; }
    void SetOperationFlag(int nOperationFlag) { m_nOperationFlag = nOperationFlag; }

    /// The socket container the buffer was posted on (borrowed, never deleted by the buffer).
    VX_SocketContainer* GetSocketContainer() const { return m_pSocketContainer; }
    void SetSocketContainer(VX_SocketContainer* pSocketContainer) { m_pSocketContainer = pSocketContainer; }

    platform::Overlapped* GetOverlapped() { return &m_Overlapped; }

    /// The buffer a completion's overlapped record belongs to; null for a record of no buffer.
    static VX_SocketBuffer* FromOverlapped(platform::Overlapped* pOverlapped) {
        return pOverlapped ? static_cast<VX_SocketBuffer*>(pOverlapped->pOwner) : nullptr;
    }

  private:
    std::unique_ptr<char[]> m_pBuffer;
    std::uint32_t m_nBufferSize = 0;  // capacity in bytes
    std::uint32_t m_nUseLength = 0;   // bytes in use, <= m_nBufferSize
    int m_nOperationFlag = 0;         // SocketOperationFlag_*, 0 before the first post
    VX_SocketContainer* m_pSocketContainer = nullptr;
    platform::Overlapped m_Overlapped;
};

}  // namespace VexNamespace
