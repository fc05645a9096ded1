// Public: reassembly of a connection's received byte stream into packets, and its queue of packets.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "service/base/HResult.h"
#include "service/net/SocketPacketFrame.h"
#include "service/net/VX_SocketPacketBuffer.h"

namespace VexNamespace {

class VX_DebugManager;
class VX_SocketBuffer;

/// One per connection. Completion threads feed it the received bytes and add system packets; the main
/// thread pops the packets, oldest first, and frees them after use. Data packets and system packets
/// share one queue, so the consumer sees a connection's end after all the data that came before it.
///
/// Threads: every operation may be called from any thread. Reassembly and packet creation are
/// serialised by one lock, the queue has its own, so popping never waits for a reassembly.
class VX_SocketPacketManager {
  public:
    VX_SocketPacketManager() = default;
    /// Frees the packet under assembly and every queued packet.
    virtual ~VX_SocketPacketManager();
    VX_SocketPacketManager(const VX_SocketPacketManager&) = delete;
    VX_SocketPacketManager& operator=(const VX_SocketPacketManager&) = delete;

    /// `pDebugManager` is borrowed and must outlive the manager.
    virtual HRESULT Initiation(VX_DebugManager* pDebugManager);

    /// Cuts the buffer's bytes up to its used length into packets, continuing the packet or header left
    /// incomplete by the previous call; each packet is queued as soon as its last byte is in. Packets
    /// completed before a failure stay queued. A failure (packet of kPacketSizeLimit bytes or more, no
    /// memory) leaves the stream unusable: the connection must be closed.
    virtual HRESULT ProcessReceiveBuffer(VX_SocketBuffer* pReceiveBuffer);

    /// As CreateSyetemPacket with the text's bytes (without its terminating zero) as data.
    virtual HRESULT CreateSyetemPacketFromText(std::uint32_t uiPacketBufferFlag, const char* pText);
    virtual HRESULT CreateSyetemPacketFromString(std::uint32_t uiPacketBufferFlag, const std::string& sText);

    /// Makes a packet of `nDataSize` bytes from `pData` (null only with size 0) and queues it behind
    /// every packet already reassembled.
    virtual HRESULT CreateSyetemPacket(std::uint32_t uiPacketBufferFlag, std::uint32_t nDataSize,
                                       const void* pData);

    /// As CreateSyetemPacket for a user flag (0..FN_MSGID_UserMax); another flag gives
    /// SocketPacketManager_CreateUserPacket_PacketBufferFlagInvalid.
    virtual HRESULT CreateUserPacket(std::uint32_t uiPacketBufferFlag, std::uint32_t nDataSize,
                                     const void* pData);

    /// Appends a whole packet to the received queue; the queue takes ownership.
    void PushReceivePacketObj(VX_SocketPacketBuffer* pPacket);

    /// Hands the oldest queued packet to the caller (who frees it with FreePacket), or sets null.
    HRESULT PopReceivePacket(VX_SocketPacketBuffer*& pPacket);

    /// Deletes a packet obtained from PopReceivePacket.
    void FreePacket(VX_SocketPacketBuffer* pPacket);

    /// Deletes every queued packet.
    void ClearReceivePackets();

    std::size_t GetReceivePacketCount();

    /// Steady-clock milliseconds at which the packet still incomplete at the end of the bytes received so
    /// far was first seen; 0 when the stream ends on a packet boundary. Lets the owner close a connection
    /// that stops in the middle of a packet.
    std::int64_t GetPartialPacketSinceMs() const { return m_nPartialSinceMs.load(std::memory_order_relaxed); }

  private:
    /// The loop of ProcessReceiveBuffer; the caller holds m_ProcessLock.
    HRESULT Reassemble(const char* pChunk, std::uint32_t nLeft);
    /// Builds and queues one packet; the caller holds m_ProcessLock.
    HRESULT CreatePacketLocked(std::uint32_t uiPacketBufferFlag, std::uint32_t nDataSize, const void* pData);

    VX_DebugManager* m_pDebugManager = nullptr;
    std::mutex m_FreeLock;
    std::mutex m_ProcessLock;  // reassembly state below, and the order in which packets are queued

    std::uint32_t m_nRemainingDataSize = 0;  // data bytes the packet under assembly still lacks
    std::unique_ptr<VX_SocketPacketBuffer> m_pAssemblingPacket;
    std::uint32_t m_nGatheredHeaderSize = 0;  // header bytes gathered so far, 0..7
    unsigned char m_GatheredHeader[kPacketHeaderSize] = {};
    std::atomic<std::int64_t> m_nPartialSinceMs{0};

    std::mutex m_ReceiveQueueLock;
    std::deque<std::unique_ptr<VX_SocketPacketBuffer>> m_ReceivePackets;  // oldest first
};

}  // namespace VexNamespace
