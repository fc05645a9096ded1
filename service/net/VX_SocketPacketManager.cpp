/*
 * Turns the byte stream of one connection into whole framed packets, queues them for a consumer,
 * and also builds packets locally from given data. ProcessReceiveBuffer takes m_ProcessLock and
 * hands each chunk to Reassemble. Reassemble gathers header bytes across chunks, sizes a packet
 * through NewPacket, copies data until the header's size is reached and pushes the finished
 * packet. The creating methods take the same lock, so creation and reassembly never run at once.
 * The queue has its own lock, so popping never waits on reassembly.
 */
#include "service/net/VX_SocketPacketManager.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>

#include "service/base/VX_DebugManager.h"
#include "service/net/SocketResultCodes.h"
#include "service/net/VX_SocketBuffer.h"

namespace VexNamespace {

namespace {

// Data sizes from this one up would make a packet of kPacketSizeLimit bytes or more. Comparing the data
// size against it, rather than adding the header size first, keeps sizes near 2^32 from wrapping.
constexpr std::uint32_t kFirstDataSizeTooLarge = kPacketSizeLimit - kPacketHeaderSize;

// An empty packet buffer with room for the header and `nDataSize` data bytes; null with the code on
// failure. Nothing is allocated for a size that is too large.
std::unique_ptr<VX_SocketPacketBuffer> NewPacket(std::uint32_t nDataSize, HRESULT& hr) {
    // The size is refused before any allocation. For example, a header claiming 0xFFFFFFFF data
    // bytes is refused here, instead of wrapping to 7 when the 8 header bytes are added.
    if (nDataSize >= kFirstDataSizeTooLarge) {
        hr = SocketPacketBuffer_CreateBuffer_PacketSizeTooLarge;
        return nullptr;
    }
    std::unique_ptr<VX_SocketPacketBuffer> packet(new (std::nothrow) VX_SocketPacketBuffer);
    hr = packet ? packet->CreateBuffer(nDataSize + kPacketHeaderSize)
                : SocketPacketBuffer_CreateBuffer_NewBufferFail;
    if (hr != S_OK)
        return nullptr;
    return packet;
}

}  // namespace

VX_SocketPacketManager::~VX_SocketPacketManager() = default;

HRESULT VX_SocketPacketManager::Initiation(VX_DebugManager* pDebugManager) {
    if (!pDebugManager)
        return SocketPacketManager_Initiation_DebugManagerNull;
    m_pDebugManager = pDebugManager;
    return S_OK;
}

HRESULT VX_SocketPacketManager::ProcessReceiveBuffer(VX_SocketBuffer* pReceiveBuffer) {
    if (!pReceiveBuffer) {
        TraceMessage("SocketPacketManager ProcessReceiveBuffer ReceiveBufferObjNull. \r\n");
        return SocketPacketManager_ProcessReceiveBuffer_ReceiveBufferObjNull;
    }
    const char* pChunk = pReceiveBuffer->GetBuffer();
    if (!pChunk) {
        TraceMessage("SocketPacketManager ProcessReceiveBuffer DataNull. \r\n");
        return SocketPacketManager_ProcessReceiveBuffer_DataNull;
    }
    std::uint32_t nLeft = pReceiveBuffer->GetBufferUseLength();
    if (nLeft == 0) {
        TraceMessage("SocketPacketManager ProcessReceiveBuffer DataSizeZero. \r\n");
        return SocketPacketManager_ProcessReceiveBuffer_DataSizeZero;
    }

    // The lock is held for the whole reassembly, so the gathered header, the packet being
    // assembled and its remaining count change for one caller at a time.
    std::lock_guard<std::mutex> hold(m_ProcessLock);
    HRESULT hr = Reassemble(pChunk, nLeft);
    // If a packet is still unfinished after the chunk, its start time is recorded once, in
    // steady-clock milliseconds. Reassemble resets the time to 0 whenever a packet completes, so 0
    // means nothing is pending.
    if (m_pAssemblingPacket || m_nGatheredHeaderSize > 0) {
        if (m_nPartialSinceMs.load(std::memory_order_relaxed) == 0) {
            m_nPartialSinceMs.store(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count(),
                                    std::memory_order_relaxed);
        }
    }
    return hr;
}

// Worked example with an 8-byte header: a 5-byte chunk only fills m_GatheredHeader to 5. A
// following 13-byte chunk supplies the missing 3 header bytes, which claim 6 data bytes. A 14-byte
// packet then takes the next 6 bytes and is queued, and the last 4 bytes begin the next header.
HRESULT VX_SocketPacketManager::Reassemble(const char* pChunk, std::uint32_t nLeft) {
    while (nLeft > 0) {
        if (m_pAssemblingPacket) {
            // This never takes more than the packet still lacks, so bytes of the next packet stay
            // in the chunk for the loop's next pass.
            std::uint32_t nTake = std::min(nLeft, m_nRemainingDataSize);
            HRESULT hr = m_pAssemblingPacket->AddData(pChunk, nTake);
            if (hr != S_OK)
                return hr;
            pChunk += nTake;
            nLeft -= nTake;
            m_nRemainingDataSize -= nTake;
            if (m_nRemainingDataSize == 0) {
                PushReceivePacketObj(m_pAssemblingPacket.release());
                m_nPartialSinceMs.store(0, std::memory_order_relaxed);
            }
            continue;
        }

        std::uint32_t nTake = std::min(nLeft, kPacketHeaderSize - m_nGatheredHeaderSize);
        std::memcpy(m_GatheredHeader + m_nGatheredHeaderSize, pChunk, nTake);
        pChunk += nTake;
        nLeft -= nTake;
        m_nGatheredHeaderSize += nTake;
        // This is reached only when the chunk has run out. The partial header waits in
        // m_GatheredHeader for the next chunk.
        if (m_nGatheredHeaderSize < kPacketHeaderSize)
            break;

        // The count is reset before the packet is made, so if NewPacket or AddData fails, the
        // header is dropped and the next bytes are read as a new header.
        m_nGatheredHeaderSize = 0;
        std::uint32_t nDataSize = ReadPacketHeader(m_GatheredHeader).uiDataSize;
        HRESULT hr = S_OK;
        std::unique_ptr<VX_SocketPacketBuffer> packet = NewPacket(nDataSize, hr);
        if (!packet)
            return hr;
        hr = packet->AddData(m_GatheredHeader, kPacketHeaderSize);
        if (hr != S_OK)
            return hr;
        // A packet without data is complete with its header; it must not wait for the next bytes,
        // which may never come.
        if (nDataSize == 0) {
            PushReceivePacketObj(packet.release());
            m_nPartialSinceMs.store(0, std::memory_order_relaxed);
        } else {
            m_pAssemblingPacket = std::move(packet);
            m_nRemainingDataSize = nDataSize;
        }
    }
    return S_OK;
}

HRESULT VX_SocketPacketManager::CreateSyetemPacketFromText(std::uint32_t uiPacketBufferFlag,
                                                           const char* pText) {
    // A null text gives a packet holding only its header.
    std::size_t nLength = pText ? std::strlen(pText) : 0;
    // A text longer than any packet can hold is refused as too large, not cut to 32 bits.
    if (nLength >= kFirstDataSizeTooLarge)
        nLength = kFirstDataSizeTooLarge;
    return CreateSyetemPacket(uiPacketBufferFlag, static_cast<std::uint32_t>(nLength), pText);
}

HRESULT VX_SocketPacketManager::CreateSyetemPacketFromString(std::uint32_t uiPacketBufferFlag,
                                                             const std::string& sText) {
    return CreateSyetemPacketFromText(uiPacketBufferFlag, sText.c_str());
}

HRESULT VX_SocketPacketManager::CreateSyetemPacket(std::uint32_t uiPacketBufferFlag, std::uint32_t nDataSize,
                                                   const void* pData) {
    std::lock_guard<std::mutex> hold(m_ProcessLock);
    return CreatePacketLocked(uiPacketBufferFlag, nDataSize, pData);
}

HRESULT VX_SocketPacketManager::CreateUserPacket(std::uint32_t uiPacketBufferFlag, std::uint32_t nDataSize,
                                                 const void* pData) {
    // Only the upper bound is checked, and the check runs before the lock, so a refused flag never
    // waits on reassembly.
    if (uiPacketBufferFlag > FN_MSGID_UserMax) {
        HRESULT hr = SocketPacketManager_CreateUserPacket_PacketBufferFlagInvalid;
        TraceMessage("PacketBufferFlag:0x%x(0x%x~0x%x) Invalid. CreateBuffer Fail. HRESULT:0x%x \r\n",
                     uiPacketBufferFlag, FN_MSGID_UserData, FN_MSGID_UserMax, hr);
        return hr;
    }
    std::lock_guard<std::mutex> hold(m_ProcessLock);
    return CreatePacketLocked(uiPacketBufferFlag, nDataSize, pData);
}

// Callers hold m_ProcessLock. The packet is queued only after both AddData calls succeed; on any
// failure the unique_ptr frees it and nothing is queued.
HRESULT VX_SocketPacketManager::CreatePacketLocked(std::uint32_t uiPacketBufferFlag, std::uint32_t nDataSize,
                                                   const void* pData) {
    HRESULT hr = S_OK;
    std::unique_ptr<VX_SocketPacketBuffer> packet = NewPacket(nDataSize, hr);
    if (!packet) {
        TraceMessage("SocketPacketManager CreateSyetemPacket CreateBuffer Fail. HRESULT:0x%x \r\n", hr);
        return hr;
    }
    unsigned char header[kPacketHeaderSize];
    WritePacketHeader(PacketHeader{uiPacketBufferFlag, nDataSize}, header);
    hr = packet->AddData(header, kPacketHeaderSize);
    if (hr != S_OK) {
        TraceMessage("SocketPacketManager CreateSyetemPacket SetData Fail. HRESULT:0x%x \r\n", hr);
        return hr;
    }
    hr = packet->AddData(pData, nDataSize);
    if (hr != S_OK) {
        TraceMessage("SocketPacketManager CreateSyetemPacket AddData Fail. HRESULT:0x%x \r\n", hr);
        return hr;
    }
    PushReceivePacketObj(packet.release());
    return S_OK;
}

// Ownership moves to the queue at once. Packets are appended at the back and popped from the
// front, so they come out in the order they were completed or created.
void VX_SocketPacketManager::PushReceivePacketObj(VX_SocketPacketBuffer* pPacket) {
    if (!pPacket) {
        TraceMessage("SocketPacketManager PushReceivePacketObj SocketPacketBufferObjNull. \r\n");
        return;
    }
    std::unique_ptr<VX_SocketPacketBuffer> packet(pPacket);
    std::lock_guard<std::mutex> hold(m_ReceiveQueueLock);
    m_ReceivePackets.push_back(std::move(packet));
}

// An empty queue gives S_OK with a null packet. The caller owns any packet returned.
HRESULT VX_SocketPacketManager::PopReceivePacket(VX_SocketPacketBuffer*& pPacket) {
    std::lock_guard<std::mutex> hold(m_ReceiveQueueLock);
    pPacket = nullptr;
    if (m_ReceivePackets.empty())
        return S_OK;
    pPacket = m_ReceivePackets.front().release();
    m_ReceivePackets.pop_front();
    return S_OK;
}

// Deleting a null packet does nothing.
void VX_SocketPacketManager::FreePacket(VX_SocketPacketBuffer* pPacket) {
    std::lock_guard<std::mutex> hold(m_FreeLock);
    delete pPacket;
}

void VX_SocketPacketManager::ClearReceivePackets() {
    // The packets are swapped out under the lock and destroyed when the local deque leaves scope,
    // after the lock is released, so pushes and pops are not held up by the deletions.
    std::deque<std::unique_ptr<VX_SocketPacketBuffer>> packets;
    {
        std::lock_guard<std::mutex> hold(m_ReceiveQueueLock);
        packets.swap(m_ReceivePackets);
    }
}

// The count is a snapshot; packets may be pushed or popped as soon as the lock is released.
std::size_t VX_SocketPacketManager::GetReceivePacketCount() {
    std::lock_guard<std::mutex> hold(m_ReceiveQueueLock);
    return m_ReceivePackets.size();
}

}  // namespace VexNamespace
