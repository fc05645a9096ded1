// Public: the completion-port TCP server: listening socket, accept pool, completion threads, queues.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Event.h"
#include "service/net/VX_SocketListen.h"

namespace platform {
class CompletionPort;
}

namespace VexNamespace {

class VX_SocketAccept;
class VX_SocketBuffer;
class VX_SocketNetworkAgent;
class VX_SocketNetworkAgentQueue;
class VX_SocketPendingAcceptQueue;
class VX_SocketResourceCreator;

/// Owns everything of the TCP side. A connection goes: pending accept (completes once the client has
/// sent data) → new-connection queue (until it holds a whole packet) → the caller's connection list
/// → wait-close (until no send is in flight) → wait-release (until no receive is in flight) → freed.
///
/// The caller need not poll every connection: the server keeps two lists of the connections that have
/// received packets (new ones and those the caller took), and WaitForActivity blocks until one of them
/// or the accept pool changes.
///
/// Threads: the completion threads run HandleIO one at a time under the server lock. Everything else
/// is for one caller thread (the service's main thread), which never blocks on the completion threads
/// except for the short moments in which it frees what they might otherwise still touch.
class VX_SocketServer : public VX_SocketListen {
  public:
    static constexpr std::uint32_t kDefaultMaxProcessors = 32;
    static constexpr std::uint32_t kDefaultMaxCompletionThread = 48;
    static constexpr std::uint32_t kDefaultAcceptTimeOut = 1;  // seconds
    static constexpr std::uint32_t kDefaultAcceptPoolSize = 128;

    VX_SocketServer();
    ~VX_SocketServer() override;

    /// Makes the listening socket and the server's queues, resource creator and accept object.
    HRESULT Initiation(VX_DebugManager* pDebugManager, int nAddressFamily, int nSocketType,
                       int nProtocol) override;
    using VX_SocketContainer::Initiation;
    using VX_SocketListen::Listen;

    virtual HRESULT InitiationServer();
    /// Stops the threads and frees every agent the server still holds, the pending accepts and the port.
    virtual HRESULT ReleaseServer();
    /// Wakes every completion thread with an empty completion and waits (checking every 60 ms) until
    /// all have ended.
    virtual HRESULT StopCompletionThreads();
    /// Completion port, completion threads (min(processors, maxima)), then bind and listen with the
    /// accept pool size as backlog. Posts no accepts.
    virtual HRESULT Listen(const std::string& sIP, const std::string& sPort);
    /// Posts `nCount` further accepts, each with a buffer of MaximumDataPacketSize bytes.
    virtual HRESULT PostAccept(std::uint32_t nCount);
    /// One completion; the key is the server for accepts and the agent for receives and sends.
    virtual HRESULT HandleIO(bool bSuccess, std::uintptr_t nCompletionKey, VX_SocketBuffer* pBuffer,
                             std::uint32_t nBytes);

    /// Closes the pending accepts whose client has been connected at least `nTimeOut` seconds without
    /// sending; their failed completions free them.
    HRESULT ReleaseTimeOutPendingAcceptObj(std::uint32_t nTimeOut, std::uint32_t& nCount);
    /// The first new connection holding a complete packet, taken out of the new-connection queue; null
    /// when there is none. The caller owns the connection until it hands it back for release.
    HRESULT PopSocketNetworkAgentObjHavePacket(VX_SocketNetworkAgent*& pAgent);
    /// Every new connection that has come to hold a complete packet since the last call, taken out of
    /// the new-connection queue, oldest first; the caller owns them as after the call above.
    void TakeNewConnectionsHavePacket(std::vector<VX_SocketNetworkAgent*>& agents);
    /// The connections the caller holds that have received packets since they were last reported.
    void TakeConnectionsHavePacket(std::vector<VX_SocketNetworkAgent*>& agents);
    /// Reports a connection the caller holds with the next TakeConnectionsHavePacket (packets are left).
    void MarkHavePacket(VX_SocketNetworkAgent* pAgent);
    /// Blocks until a connection has packets to report, an accept took a client or completed, `nOtherFd` (ignored when
    /// negative) is readable, or `nTimeOutMs` passed. True when woken by the server's activity.
    bool WaitForActivity(int nTimeOutMs, int nOtherFd);
    /// Closes the new connections that have held an incomplete first packet for at least `nTimeOut`
    /// seconds: a client that stops in the middle of a packet must not keep its place.
    HRESULT ReleaseTimeOutNewConnections(std::uint32_t nTimeOut, std::uint32_t& nCount);
    /// Closes the listening socket: no further client is taken; connections already taken (also those
    /// of pending accepts that wait for their first data) go on.
    HRESULT StopListening();
    /// Begins closing a connection the caller holds: shut down, then queued for the two-stage release.
    HRESULT ReleaseSocketNetworkAgentObj(VX_SocketNetworkAgent* pAgent);
    /// Advances the closing connections; skips the turn when another call is running.
    HRESULT UpdateReleaseSocketNetworkAgentObj();

    HRESULT SetMaxProcessors(std::uint32_t nMaxProcessors);
    HRESULT SetMaxCompletionThread(std::uint32_t nMaxCompletionThread);
    HRESULT SetAcceptTimeOut(std::uint32_t nSeconds);
    HRESULT SetMaximumDataPacketSize(std::uint32_t nSize);
    HRESULT SetAcceptPoolSize(std::uint32_t nSize);
    std::uint32_t GetAcceptTimeOut() const { return m_nAcceptTimeOut; }
    std::uint32_t GetMaximumDataPacketSize() const { return m_nMaximumDataPacketSize; }

    std::size_t GetPendingAcceptCount();
    /// Posted accepts that no client has connected to yet: the accepts a newcomer can still get.
    std::size_t GetIdleAcceptCount();
    /// Accepts that took a client or completed so far (well or not): a change means the pool of accepts
    /// that can serve a newcomer has shrunk.
    std::uint64_t GetAcceptEventCount() const { return m_nAcceptEvents.load(); }
    std::size_t GetNewConnectionCount();
    std::size_t GetWaitCloseCount();
    std::size_t GetWaitReleaseCount();
    std::size_t GetCompletionThreadCount() const { return m_Threads.size(); }

  private:
    HRESULT HandleIoAccept(bool bSuccess, VX_SocketBuffer* pBuffer, std::uint32_t nBytes);
    void CompletionThread(std::size_t nIndex);
    /// Closes the agent's socket, frees its container and deletes it; nothing of it may be in flight.
    HRESULT FreeAgent(VX_SocketNetworkAgent* pAgent);
    void TraceClosed(VX_SocketNetworkAgent* pAgent);
    /// Queues the agent in the ready list it belongs to, unless it is queued or closing.
    void MarkReady(VX_SocketNetworkAgent* pAgent);
    /// Takes a closing agent out of the ready lists for good.
    void ForgetReady(VX_SocketNetworkAgent* pAgent);

    std::mutex m_ServerLock;   // all completion handling
    std::mutex m_ReleaseLock;  // UpdateReleaseSocketNetworkAgentObj
    bool m_bInitiated = false;
    std::atomic<bool> m_bStop{false};

    std::uint32_t m_nMaxProcessors = kDefaultMaxProcessors;
    std::uint32_t m_nMaxCompletionThread = kDefaultMaxCompletionThread;
    std::uint32_t m_nAcceptTimeOut = kDefaultAcceptTimeOut;
    std::uint32_t m_nMaximumDataPacketSize = 16 * 1024;
    std::uint32_t m_nAcceptPoolSize = kDefaultAcceptPoolSize;

    std::unique_ptr<platform::CompletionPort> m_pCompletionPort;
    std::vector<std::thread> m_Threads;
    std::unique_ptr<std::atomic<bool>[]> m_pThreadRunning;

    std::unique_ptr<VX_SocketPendingAcceptQueue> m_pPendingAcceptQueue;
    std::unique_ptr<VX_SocketNetworkAgentQueue> m_pNewConnectionQueue;
    std::unique_ptr<VX_SocketNetworkAgentQueue> m_pWaitCloseQueue;
    std::unique_ptr<VX_SocketNetworkAgentQueue> m_pWaitReleaseQueue;
    std::unique_ptr<VX_SocketResourceCreator> m_pResourceCreator;
    std::unique_ptr<VX_SocketAccept> m_pSocketAccept;

    std::mutex m_ReadyLock;  // the two lists below and the agents' ready flags; taken inside m_ServerLock
    std::vector<VX_SocketNetworkAgent*> m_ReadyNew;     // in the new-connection queue, with a packet
    std::vector<VX_SocketNetworkAgent*> m_ReadyListed;  // handed to the caller, with packets
    platform::Event m_Activity;                         // set when a list fills or an accept event comes
    std::atomic<std::uint64_t> m_nAcceptEvents{0};
    std::atomic<std::int64_t> m_nIdleAccepts{0};  // posted accepts no client has taken yet
};

}  // namespace VexNamespace
