// Public: the collection service's central object: network start and stop, main-loop steps, intake.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Event.h"
#include "platform/Registry.h"
#include "platform/UdpReceiver.h"
#include "service/PlayerMessage.h"
#include "service/VX_ModuleFeeder.h"
#include "service/base/HResult.h"
#include "service/base/VX_Timer.h"

namespace VexNamespace {

class CRecordBase;
class PlayerDayLimit;
class VX_DebugManager;
class VX_SocketNetworkAgent;
class VX_SocketNetworkAgentQueue;
class VX_SocketPacketBuffer;
class VX_SocketServer;

inline constexpr HRESULT LogServer_Initiation_DebugManagerNull = 0x8F255101;
inline constexpr HRESULT LogServer_Initiation_HostIsLoopback = 0x8F255102;
inline constexpr HRESULT LogServer_IdleUpdate_UpdateReceivePacketsFail = 0x8F255151;
inline constexpr HRESULT LogServer_DealPacket_DataSizeNotMatch = 0x8F255152;
inline constexpr HRESULT LogServer_DealPacket_MarkerNotMatch = 0x8F255153;
inline constexpr HRESULT LogServer_DealPacket_SystemPacket = 0x80000000;
inline constexpr HRESULT LogServer_DealPacket_NoHeader = 0x80411141;
inline constexpr HRESULT LogServer_DealPacket_HeaderTooShort = 0x80411142;

inline constexpr int kDefaultTcpPort = 35000;
inline constexpr std::uint16_t kDefaultUdpPort = 514;
inline constexpr int kModuleSlots = 16;
inline constexpr int kMaxConnections = 5000;
inline constexpr int kAcceptPool = 100;
inline constexpr std::uint32_t kTallyDataSize = 276;  // data size of a player's user packet
inline constexpr int kDefaultMaxPlayersPerDay = 10000;  // $PEXWELL_MAX_PLAYERS_PER_DAY
/// Packet times further ahead of the service's clock are refused (a player's clock may be off, or a day
/// ahead in its time zone; nothing plays in the future). Older times are taken: players send cached
/// plays after being offline.
inline constexpr std::int64_t kPacketTimeAheadMax = 24 * 60 * 60;

/// Owns the TCP server, the connection list, the record writers (module table) with their feeders, the UDP
/// thread and the registry watcher.
///
/// Threads: Initiation, StartNetwork, StopNetwork, Shutdown and the update steps run on the main thread.
/// The UDP thread offers its messages in batches; the main thread gathers the TCP messages of one
/// main-loop pass and offers them at the end of the pass. Each writer is fed on its feeder's thread. The
/// registry watcher calls ApplyRegistrySettings. Nothing here throws.
class VX_LogServer {
  public:
    /// Creates the timer and the three record writers (slots 0..2), printing a line for each.
    VX_LogServer();
    /// Stops the network (joining the UDP thread and the watcher) before the writers go, then deletes them
    /// in slot order, discarding what they still buffer: call Shutdown first to keep it.
    virtual ~VX_LogServer();
    VX_LogServer(const VX_LogServer&) = delete;
    VX_LogServer& operator=(const VX_LogServer&) = delete;

    /// `pDebugManager` is borrowed. `nMessageMax` -1 means "take the registry's"; other values are
    /// clamped to 1..50000. Chooses the listen address.
    virtual HRESULT Initiation(VX_DebugManager* pDebugManager, int nPort, int nMessageMax);
    virtual HRESULT ReleaseNetwork();
    virtual HRESULT StartNetwork();
    virtual HRESULT StopNetwork();
    virtual bool IsNetworkRunning();
    virtual void UpdateDelta(double fDelta);
    virtual HRESULT IdleUpdate(double fAccumulated);
    virtual HRESULT UpdateAcceptTimeOut(double fAccumulated);
    virtual HRESULT UpdatePostAccept(double fAccumulated);
    virtual HRESULT UpdateNewConnect(double fAccumulated);
    virtual HRESULT UpdateReceivePacket(VX_SocketNetworkAgent* pAgent);
    virtual HRESULT UpdateReceivePackets(double fAccumulated);
    /// Handles one packet of the connection whose address UpdateReceivePacket noted.
    virtual HRESULT DealPacket(VX_SocketPacketBuffer* pPacket);
    virtual void DebugMessage(const char* pText);

    /// Orderly stop (SIGINT, SIGTERM): reads the connections until they are quiet (bounded), ends the UDP
    /// intake after what its socket has queued, stops the watcher, makes every writer write out and save
    /// its caches, then StopNetwork (listener closed, IsRunning = 0). Main thread only.
    void Shutdown();

    /// Counts the messages (once each, not once per writer) and offers them, in their order, to every
    /// writer in slot order. Any thread.
    void OfferMessages(const std::shared_ptr<const MessageBatch>& pBatch);

    /// The registry watcher's step: serves a flush request and settles MessageMax (see the .cpp).
    void ApplyRegistrySettings(const platform::RegistryKey& key);

    /// Flush(true) on every writer, once it has every message accepted before the call.
    void FlushModules();

    const std::string& GetHostName() const { return m_sHostName; }
    const std::string& GetHostIP() const { return m_sHostIP; }
    int GetMessageMax() const { return m_nMessageMax.load(); }
    std::int32_t GetMessageCount() const { return m_nMessageCount.load(); }
    /// The UDP port: $PEXWELL_UDP_PORT when it names a port, else 514.
    static std::uint16_t UdpPort();
    /// Distinct players taken per day: $PEXWELL_MAX_PLAYERS_PER_DAY when it is a positive number, else
    /// kDefaultMaxPlayersPerDay.
    static int MaxPlayersPerDay();
    /// False (traced) when the day already has the most players and this one is new to it. Any thread.
    bool AdmitsPlayer(std::int64_t time, const char* player);

  private:
    friend int UDP_Thread(VX_LogServer* pLogServer);
    friend int RegistryWatchThread(VX_LogServer* pLogServer);

    void SetModulesMessageMax(int nMessageMax);
    /// Offers the TCP messages gathered so far. Main thread and watcher.
    void OfferTcpMessages();
    /// Hands the gathered batch to the feeders. Called with m_TcpLock held.
    void FeedModules(const std::shared_ptr<const MessageBatch>& pBatch);
    void SendKeepAlive();
    void StopThreads();
    /// Closes the established connections that stopped in the middle of a packet, and new ones likewise.
    void ReleasePartialPacketConnections();
    /// Blocks until there is something to do (see the .cpp).
    void WaitForWork();

    VX_DebugManager* m_pDebugManager = nullptr;
    char m_szPort[6] = {};
    std::atomic<int> m_nMessageMax{-1};
    bool m_bRunning = false;
    std::string m_sHostName;
    std::string m_sHostIP;
    std::unique_ptr<VX_SocketServer> m_pSocketServer;
    int m_nMaxConnections = kMaxConnections;
    int m_nPendingAcceptCount = 0;
    int m_nNewConnectCount = 0;
    int m_nConnectCount = 0;
    std::unique_ptr<VX_SocketNetworkAgentQueue> m_pConnections;
    platform::Event m_RegistryEvent;  // ends the watcher's wait
    std::thread m_RegistryWatchThread;
    std::unique_ptr<CRecordBase> m_pRecord[kModuleSlots];
    std::unique_ptr<VX_ModuleFeeder> m_pFeeder[kModuleSlots];  // one per writer, gone before the writers
    std::unique_ptr<VX_Timer> m_pTimer;
    std::unique_ptr<PlayerDayLimit> m_pPlayerLimit;  // made by Initiation

    // Process-wide counters of the original design, kept here since there is one log server.
    std::atomic<std::int32_t> m_nMessageCount{0};  // accepted since the last throughput line; both intakes
    double m_fStatisticsElapsed = 0;               // seconds since the last throughput line
    int m_nPacketsTaken = 0;                       // TCP packets taken in this IdleUpdate
    int m_nLastReportedConnections = -1;
    double m_fHousekeepingElapsed = 0;              // seconds since the last time-out check
    bool m_bTimeOutsDue = false;                    // this pass checks the time-outs
    std::uint64_t m_nAcceptEventsSeen = 0;     // the server's count when the pool was last filled
    double m_fSinceConnectionLimitTrace = -1;       // seconds since the limit was traced; -1: never
    std::vector<VX_SocketNetworkAgent*> m_ReadyAgents;  // scratch list of the update steps

    platform::RegistryKey m_RegistryKey;  // main thread only: opened by StartNetwork, closed by StopNetwork

    std::unique_ptr<platform::UdpReceiver> m_pUdpReceiver;  // made by StartNetwork, opened by the UDP thread
    std::thread m_UdpThread;

    const char* m_pPeerAddress = "";  // address of the connection whose packet DealPacket handles

    // TCP messages accepted in this main-loop pass, counted but not yet offered. The lock lets a flush
    // request on the watcher's thread take them along.
    std::mutex m_TcpLock;
    std::shared_ptr<MessageBatch> m_pTcpMessages;
};

/// The UDP intake (thread procedure). Returns 0 when stopped, 1 when its socket cannot be made.
int UDP_Thread(VX_LogServer* pLogServer);

/// The registry watcher (thread procedure): runs until the stop, making the key again whenever it is gone.
/// Returns 0.
int RegistryWatchThread(VX_LogServer* pLogServer);

}  // namespace VexNamespace
