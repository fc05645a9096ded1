// Public: one accepted TCP connection: its receives, framed sends and received packets.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "service/base/HResult.h"

namespace VexNamespace {

class VX_DebugManager;
class VX_SocketBuffer;
class VX_SocketBufferManager;
class VX_SocketContainer;
class VX_SocketPacketManager;
class VX_SocketResourceCreator;

/// Created by the server when a connection is accepted. Exactly one receive is in flight, reusing one
/// buffer, until the connection ends; then a system packet in the packet queue tells the main thread
/// how it ended.
///
/// Threads: HandleIO runs on the completion threads (serialised by the server); Send, the packet
/// queue and the address texts are used by the main thread. The socket container is borrowed: the
/// server frees it when it frees the agent.
class VX_SocketNetworkAgent {
  public:
    /// Largest data size Send accepts, and the default.
    static constexpr std::uint32_t kMaxDataPacketSize = 16 * 1024;
    static constexpr std::uint32_t kMinDataPacketSize = 512;

    VX_SocketNetworkAgent();
    virtual ~VX_SocketNetworkAgent();
    VX_SocketNetworkAgent(const VX_SocketNetworkAgent&) = delete;
    VX_SocketNetworkAgent& operator=(const VX_SocketNetworkAgent&) = delete;

    virtual HRESULT Initiation(VX_DebugManager* pDebugManager, VX_SocketContainer* pSocketContainer);
    /// Frees the buffers still registered in flight (only safe once none is posted any more), both
    /// buffer managers, the resource creator and the packet manager with its queue.
    virtual HRESULT ReleaseResources();
    virtual HRESULT ProcessReceiveBuffer(VX_SocketBuffer* pReceiveBuffer);
    /// Frames `nDataSize` bytes (1..MaximumDataPacketSize) as one user-data packet and posts it.
    virtual HRESULT Send(const void* pData, std::uint32_t nDataSize);
    virtual HRESULT PostReceiveBuffer(std::uint32_t nBufferSize);
    virtual HRESULT ClearReceivePackets();
    virtual HRESULT CreateSyetemPacketFromString(std::uint32_t uiPacketBufferFlag, const std::string& sText);
    virtual HRESULT CreateSyetemPacket(std::uint32_t uiPacketBufferFlag, std::uint32_t nDataSize,
                                       const void* pData);
    /// One completion of this connection: `bSuccess` and `nBytes` as the port reported them.
    virtual HRESULT HandleIO(bool bSuccess, VX_SocketBuffer* pBuffer, std::uint32_t nBytes);

    /// Clamped to 512..16384 (with a trace).
    void SetMaximumDataPacketSize(std::uint32_t nSize);
    std::uint32_t GetMaximumDataPacketSize() const { return m_nMaximumDataPacketSize; }

    /// Whether a receive or a send of this connection is posted and not yet handled.
    bool HasReceiveInFlight() const;
    bool HasSendInFlight() const;

    VX_SocketContainer* GetSocketContainer() const { return m_pSocketContainer; }
    VX_SocketPacketManager* GetSocketPacketManager() const { return m_pPacketManager.get(); }

    // Set by the server when the connection is accepted; the remote IP is the player's address.
    std::string m_sLocalIP;
    std::string m_sLocalPort;
    std::string m_sRemoteIP;
    std::string m_sRemotePort;

  private:
    friend class VX_SocketServer;

    /// Takes a buffer that will not be posted again out of its in-flight list and frees it.
    void DropBuffer(VX_SocketBufferManager* pManager, VX_SocketBuffer* pBuffer);

    VX_DebugManager* m_pDebugManager = nullptr;
    bool m_bInitiated = false;
    std::uint32_t m_nMaximumDataPacketSize = kMaxDataPacketSize;
    VX_SocketContainer* m_pSocketContainer = nullptr;
    std::unique_ptr<VX_SocketBufferManager> m_pSendBufferManager;
    std::unique_ptr<VX_SocketBufferManager> m_pReceiveBufferManager;
    std::unique_ptr<VX_SocketResourceCreator> m_pResourceCreator;
    std::unique_ptr<VX_SocketPacketManager> m_pPacketManager;

    // Kept by the server under its ready lock: the agent waits in one of the server's lists of
    // connections holding packets; the caller has taken it out of the new-connection queue; it is closing.
    bool m_bReadyQueued = false;
    bool m_bHandedOver = false;
    bool m_bClosing = false;
};

}  // namespace VexNamespace
