/*
 * Manages the data block of a socket buffer. CreateBuffer allocates a fresh zero-filled block and
 * resets the used length, SetBufferUseLength records how much of the block holds data, and AddData
 * appends at that length. The used length never exceeds the capacity, because both setters check
 * against m_nBufferSize before changing anything.
 */
#include "service/net/VX_SocketBuffer.h"

#include <cstring>
#include <new>

#include "service/net/SocketResultCodes.h"

namespace VexNamespace {

VX_SocketBuffer::VX_SocketBuffer() {
    // Ties the overlapped record to this buffer, so FromOverlapped can find the buffer from a
    // completion.
    m_Overlapped.pOwner = this;
}

VX_SocketBuffer::~VX_SocketBuffer() = default;

HRESULT VX_SocketBuffer::CreateBuffer(std::uint32_t nSize) {
    // The old data and both lengths are dropped before any check, so a failed call leaves the
    // buffer empty.
    m_pBuffer.reset();
    m_nBufferSize = 0;
    m_nUseLength = 0;
    if (nSize > kMaxBufferSize)
        return SocketBuffer_CreateBuffer_BufferSizeTooLarge;
    if (nSize == 0)
        return S_OK;
    // With nothrow, new returns null on failure instead of throwing; the trailing () zero-fills
    // the bytes.
    m_pBuffer.reset(new (std::nothrow) char[nSize]());
    if (!m_pBuffer)
        return SocketBuffer_CreateBuffer_NewBufferFail;
    m_nBufferSize = nSize;
    return S_OK;
}

HRESULT VX_SocketBuffer::SetBufferUseLength(std::uint32_t nUseLength) {
    if (!m_pBuffer)
        return SocketBuffer_SetBufferUseLength_YouMustCreateBuffer;
    if (nUseLength > m_nBufferSize)
        return SocketBuffer_SetBufferUseLength_UseLengthOverflow;
    m_nUseLength = nUseLength;
    return S_OK;
}

HRESULT VX_SocketBuffer::AddData(const void* pData, std::uint32_t nSize) {
    if (!m_pBuffer)
        return SocketBuffer_AddData_NotCreateBuffer;
    // Comparing against the free room cannot overflow, because m_nUseLength <= m_nBufferSize. For
    // example, a capacity of 100 with 90 bytes used accepts at most 10 more bytes.
    if (nSize > m_nBufferSize - m_nUseLength)
        return SocketBuffer_AddData_NotEnoughSurplusBufferSize;
    // The room check comes first, so a null pointer with a size that is too large still reports
    // the lack of space.
    if (!pData || nSize == 0)
        return S_OK;
    std::memcpy(m_pBuffer.get() + m_nUseLength, pData, nSize);
    m_nUseLength += nSize;
    return S_OK;
}

}  // namespace VexNamespace
