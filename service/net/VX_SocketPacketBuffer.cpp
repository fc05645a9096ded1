/*
 * Holds one packet's bytes. CreateBuffer fixes the capacity but allocates at most kInitialStorage
 * bytes. AddData grows the storage, up to that capacity, as bytes are appended.
 * GetPacketBufferHead decodes the header once enough bytes are held.
 */
#include "service/net/VX_SocketPacketBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "service/net/SocketResultCodes.h"

namespace VexNamespace {

VX_SocketPacketBuffer::~VX_SocketPacketBuffer() = default;

HRESULT VX_SocketPacketBuffer::CreateBuffer(std::uint32_t nSize) {
    m_pBuffer.reset();
    m_nBufferSize = 0;
    m_nAllocated = 0;
    m_nLength = 0;
    // Every field is cleared before the checks, so a refused size leaves an empty buffer rather
    // than the old packet.
    if (nSize >= kPacketSizeLimit)
        return SocketPacketBuffer_CreateBuffer_PacketSizeTooLarge;
    if (nSize == 0)
        return S_OK;
    // For example, CreateBuffer(5000) allocates 1024 zeroed bytes, while CreateBuffer(100)
    // allocates 100.
    const std::uint32_t nAllocate = std::min(nSize, kInitialStorage);
    m_pBuffer.reset(new (std::nothrow) char[nAllocate]());
    if (!m_pBuffer)
        return SocketPacketBuffer_CreateBuffer_NewBufferFail;
    m_nBufferSize = nSize;
    m_nAllocated = nAllocate;
    return S_OK;
}

HRESULT VX_SocketPacketBuffer::AddData(const void* pData, std::uint32_t nSize) {
    if (!m_pBuffer)
        return SocketPacketBuffer_AddData_NotCreateBuffer;
    if (!pData || nSize == 0)
        return S_OK;
    if (nSize > m_nBufferSize - m_nLength)
        return SocketPacketBuffer_AddData_NotEnoughSurplusBufferSize;
    if (nSize > m_nAllocated - m_nLength) {
        // Doubling keeps the copies few; the size asked for at creation stays the ceiling.
        const std::uint32_t nAllocate =
            std::max(m_nLength + nSize, std::min(m_nBufferSize, m_nAllocated * 2));
        // Only the held bytes are copied. With capacity 5000, 1024 allocated and 8 held, adding
        // 2000 gives max(2008, min(5000, 2048)) = 2048.
        std::unique_ptr<char[]> pGrown(new (std::nothrow) char[nAllocate]);
        if (!pGrown)
            return SocketPacketBuffer_CreateBuffer_NewBufferFail;
        std::memcpy(pGrown.get(), m_pBuffer.get(), m_nLength);
        m_pBuffer = std::move(pGrown);
        m_nAllocated = nAllocate;
    }
    std::memcpy(m_pBuffer.get() + m_nLength, pData, nSize);
    m_nLength += nSize;
    return S_OK;
}

HRESULT VX_SocketPacketBuffer::GetPacketBufferHead(PacketHeader& header) const {
    if (!m_pBuffer)
        return SocketPacketBuffer_GetPacketBufferHead_NoBuffer;
    if (m_nLength < kPacketHeaderSize)
        return SocketPacketBuffer_GetPacketBufferHead_LengthTooSmall;
    header = ReadPacketHeader(reinterpret_cast<const unsigned char*>(m_pBuffer.get()));
    return S_OK;
}

}  // namespace VexNamespace
