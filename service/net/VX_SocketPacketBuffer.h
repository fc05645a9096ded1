// Public: one whole framed packet (header and data) as received or made locally.
#pragma once

#include <cstdint>
#include <memory>

#include "service/base/HResult.h"
#include "service/net/SocketPacketFrame.h"

namespace VexNamespace {

/// Owned by one party at a time (the packet manager while queued, then the consumer that popped it);
/// it has no lock of its own.
class VX_SocketPacketBuffer {
  public:
    VX_SocketPacketBuffer() = default;
    virtual ~VX_SocketPacketBuffer();
    VX_SocketPacketBuffer(const VX_SocketPacketBuffer&) = delete;
    VX_SocketPacketBuffer& operator=(const VX_SocketPacketBuffer&) = delete;

    /// Memory taken at once by CreateBuffer; beyond it the storage grows with the bytes added, so that a
    /// header claiming a large packet costs only what really arrives.
    static constexpr std::uint32_t kInitialStorage = 1024;

    /// Replaces the data with room for `nSize` bytes, length 0; 0 leaves the packet without data.
    /// A size of kPacketSizeLimit or more gives SocketPacketBuffer_CreateBuffer_PacketSizeTooLarge,
    /// missing memory SocketPacketBuffer_CreateBuffer_NewBufferFail; the old data is gone in all cases.
    HRESULT CreateBuffer(std::uint32_t nSize);

    /// Appends `nSize` bytes at the length, at most up to the size given to CreateBuffer. Null `pData`
    /// or `nSize` 0 adds nothing.
    HRESULT AddData(const void* pData, std::uint32_t nSize);

    /// The header of the packet held; SocketPacketBuffer_GetPacketBufferHead_NoBuffer without data,
    /// SocketPacketBuffer_GetPacketBufferHead_LengthTooSmall when fewer than 8 bytes are held.
    HRESULT GetPacketBufferHead(PacketHeader& header) const;

    /// The whole packet, header first; null without data.
    const char* GetBuffer() const { return m_pBuffer.get(); }
    std::uint32_t GetBufferSize() const { return m_nBufferSize; }
    std::uint32_t GetBufferLength() const { return m_nLength; }

    /// The data after the header, and how many of its bytes are held (at most the header's size).
    const char* GetPacketData() const { return m_pBuffer ? m_pBuffer.get() + kPacketHeaderSize : nullptr; }
    std::uint32_t GetPacketDataLength() const {
        return m_nLength > kPacketHeaderSize ? m_nLength - kPacketHeaderSize : 0;
    }

  private:
    std::unique_ptr<char[]> m_pBuffer;
    std::uint32_t m_nBufferSize = 0;  // capacity in bytes
    std::uint32_t m_nAllocated = 0;   // bytes of storage behind m_pBuffer, <= m_nBufferSize
    std::uint32_t m_nLength = 0;      // bytes held, <= m_nAllocated
};

}  // namespace VexNamespace
