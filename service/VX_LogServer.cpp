/*
 * Runs the log service. Initiation picks the listen address and the per-day player limit.
 * StartNetwork binds the TCP server, starts the UDP intake thread and a registry watcher thread,
 * and marks the service running; IdleUpdate is then called repeatedly to refill accepts, close
 * timed-out connections and read one packet per ready connection. Each valid TCP packet becomes a
 * PlayerMessage gathered in m_pTcpMessages under m_TcpLock and offered as one batch to every
 * module feeder, while UDP batches arrive through OfferMessages. Shutdown drains the connections
 * until they are quiet, stops the threads, flushes the feeders and closes the network.
 */
#include "service/VX_LogServer.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/HostAddress.h"
#include "platform/LocalTime.h"
#include "platform/MessageBox.h"
#include "platform/RegistryWatch.h"
#include "platform/Signals.h"
#include "platform/ThreadName.h"
#include "service/CBillRBase.h"
#include "service/CContentUpdateSize.h"
#include "service/CRecordBase.h"
#include "service/ListenAddress.h"
#include "service/PexwellRegistry.h"
#include "service/PlayerDayLimit.h"
#include "service/base/GetModuleFolder.h"
#include "service/base/VX_DebugManager.h"
#include "service/net/SocketPacketFrame.h"
#include "service/net/VX_SocketBase.h"
#include "service/net/VX_SocketNetworkAgent.h"
#include "service/net/VX_SocketNetworkAgentQueue.h"
#include "service/net/VX_SocketPacketBuffer.h"
#include "service/net/VX_SocketPacketManager.h"
#include "service/net/VX_SocketServer.h"

namespace VexNamespace {

namespace {

// Compared with seconds summed from the timer's deltas in IdleUpdate, not with the wall clock.
constexpr double kStatisticsInterval = 30.0;  // seconds between throughput lines
// A client that connects and sends nothing, or stops in the middle of a packet, is closed after this
// long: a crowd of them must not hold the places that players need.
constexpr std::uint32_t kAcceptTimeOut = 30;
// A connection whose packet manager reports a partial packet begun this many seconds ago is closed
// by ReleasePartialPacketConnections.
constexpr std::uint32_t kPartialPacketTimeOut = 30;
constexpr double kHousekeepingInterval = 1.0;  // seconds between the time-out checks
// Minimum seconds between two "connection limit reached" traces.
constexpr double kConnectionLimitTraceInterval = 60.0;
// Eleven characters and their zero. DealPacket compares all 12 bytes, so the marker in a packet
// must be followed by a zero byte.
constexpr char kTallyMarker[12] = "tallymarker";
// On a stop, the connections are read until none has delivered a packet for kShutdownQuietMs, at most
// for kShutdownDrainMs.
constexpr int kShutdownDrainMs = 10000;
constexpr int kShutdownQuietMs = 300;
// The watcher's pause before it retries a key it could not make or watch, or after a failed wait.
constexpr int kRegistryRetryMs = 200;
// Slept in WaitForWork after activity was reported, so the packets behind the first one arrive
// before the pass.
constexpr int kGatherMs = 1;  // see WaitForWork  // the watcher's pause before it makes the key again

// Keeps MessageMax within 1..50000: for example, 0 becomes 1 and 70000 becomes 50000.
int ClampMessageMax(int value) {
    if (value < kMessageMaxLowest)
        return kMessageMaxLowest;
    if (value > kMessageMaxHighest)
        return kMessageMaxHighest;
    return value;
}

// A packet's time (signed 32-bit seconds since 1970) as the message time: broken down in local time and
// built again from it. False when either step cannot be done.
bool PacketTimeToMessageTime(std::int32_t seconds, std::int64_t& time) {
    std::time_t raw = seconds;
    std::tm tm{};
    if (!::localtime_r(&raw, &tm))
        return false;
    // Lets mktime decide daylight saving again for the broken-down time.
    tm.tm_isdst = -1;
    std::time_t built = std::mktime(&tm);
    // mktime returns -1 both on failure and for the second before 1970. Only when the packet's own
    // value is -1 is that result taken as real.
    if (built == static_cast<std::time_t>(-1) && raw != static_cast<std::time_t>(-1))
        return false;
    time = built;
    return true;
}

}  // namespace

// Three writers fill slots 0 to 2. Each slot that holds a writer gets its own feeder, and any
// empty slot up to kModuleSlots gets none.
VX_LogServer::VX_LogServer() : m_pTimer(std::make_unique<VX_Timer>()) {
    m_pRecord[0] = std::make_unique<CRecordBase>();
    std::printf("Module \"Log\" is loaded.\n");
    m_pRecord[1] = std::make_unique<CBillRBase>();
    std::printf("Module \"Billing\" is loaded.\n");
    m_pRecord[2] = std::make_unique<CContentUpdateSize>();
    std::printf("Module \"Content Update Size\" is loaded.\n");
    for (int i = 0; i < kModuleSlots; ++i) {
        if (m_pRecord[i])
            m_pFeeder[i] = std::make_unique<VX_ModuleFeeder>(m_pRecord[i].get());
    }
}

VX_LogServer::~VX_LogServer() {
    // The threads use the writers: they end before the writers go. A feeder writes what it still holds
    // into its writer, which discards it unless Shutdown flushed it.
    StopNetwork();
    // Feeders go before the records, because each feeder was built on its record's raw pointer.
    for (auto& feeder : m_pFeeder)
        feeder.reset();
    for (auto& record : m_pRecord)
        record.reset();
    m_pTimer.reset();
}

// Stores the port as text and the message maximum, stops any running network, builds the per-day
// player limit under <module folder>/log/ and picks the listen address. A loopback-only address
// fails the call.
HRESULT VX_LogServer::Initiation(VX_DebugManager* pDebugManager, int nPort, int nMessageMax) {
    if (!pDebugManager)
        return LogServer_Initiation_DebugManagerNull;
    m_pDebugManager = pDebugManager;
    std::snprintf(m_szPort, sizeof m_szPort, "%d", nPort);
    // -1 passes through unclamped, and StartNetwork then replaces it with the registry's value.
    m_nMessageMax = nMessageMax == -1 ? -1 : ClampMessageMax(nMessageMax);

    // This result is what a successful Initiation returns; StopNetwork returns S_OK.
    HRESULT hr = ReleaseNetwork();

    char szHome[kModuleFolderSize] = {};
    GetModuleFolder(szHome);
    m_pPlayerLimit = std::make_unique<PlayerDayLimit>(std::string(szHome) + "log/",
                                                      static_cast<std::size_t>(MaxPlayersPerDay()));

    m_sHostName = platform::HostName();
    const char* configured = std::getenv("PEXWELL_LISTEN_ADDRESS");
    ListenAddressChoice choice = ChooseListenAddress(
        configured ? configured : "", platform::ResolveIPv4(m_sHostName), platform::InterfaceIPv4Addresses());
    m_sHostIP = choice.sAddress;

    std::printf("LocalHostName = %s . LocalHostIP = %s . \r\n", m_sHostName.c_str(), m_sHostIP.c_str());
    TraceMessage("m_sHostName = %s . m_sHostIP = %s . \r\n", m_sHostName.c_str(), m_sHostIP.c_str());
    // m_sHostIP is set even here, so the address is printed before Initiation fails.
    if (choice.bLoopbackOnly) {
        platform::ShowMessageBox("Please check internet connection.");
        return LogServer_Initiation_HostIsLoopback;
    }
    return hr;
}

HRESULT VX_LogServer::ReleaseNetwork() {
    return StopNetwork();
}

// Reads PEXWELL_MAX_PLAYERS_PER_DAY. Anything but a whole decimal number from 1 to 100000000 gives
// the default: "500x", "0" and "" all fall back.
int VX_LogServer::MaxPlayersPerDay() {
    const char* text = std::getenv("PEXWELL_MAX_PLAYERS_PER_DAY");
    if (!text || !*text)
        return kDefaultMaxPlayersPerDay;
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    return *end == '\0' && value > 0 && value <= 100000000 ? static_cast<int>(value) : kDefaultMaxPlayersPerDay;
}

// Before Initiation there is no limit, and every player is admitted. A refusal is traced with the
// name cut to 31 characters.
bool VX_LogServer::AdmitsPlayer(std::int64_t time, const char* player) {
    if (!m_pPlayerLimit || m_pPlayerLimit->Admits(time, player))
        return true;
    TraceMessage("VX_LogServer player refused: the day already has %zu players. (Player: %.31s)\r\n",
                 m_pPlayerLimit->MaxPerDay(), player);
    return false;
}

// Parsed like MaxPlayersPerDay: "70000", "80a" or an unset variable give the default port.
std::uint16_t VX_LogServer::UdpPort() {
    const char* text = std::getenv("PEXWELL_UDP_PORT");
    if (!text || !*text)
        return kDefaultUdpPort;
    char* end = nullptr;
    long port = std::strtol(text, &end, 10);
    if (*end != '\0' || port < 1 || port > 65535)
        return kDefaultUdpPort;
    return static_cast<std::uint16_t>(port);
}

// Any earlier network is stopped first, so a second call restarts the server and threads rather
// than adding to them.
HRESULT VX_LogServer::StartNetwork() {
    StopNetwork();
    TraceMessage("VX_LogServer::StartNetwork() Preparing the network system.\r\n");

    VX_SocketBase socketBase;
    HRESULT hr = socketBase.TestProtocol();
    if (hr != S_OK) {
        TraceMessage("VX_LogServer::StartNetwork() TCP is not available. HRESULT:0x%x\r\n", hr);
        return hr;
    }
    TraceMessage("VX_LogServer::StartNetwork() The network system is ready.\r\n");

    m_pSocketServer = std::make_unique<VX_SocketServer>();
    hr = m_pSocketServer->Initiation(m_pDebugManager, AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (hr != S_OK) {
        TraceMessage(
            "SocketServerObj->Initiation( AF_INET , SOCK_STREAM , IPPROTO_TCP )Fail. HRESULT:0x%x \r\n\r\n",
            hr);
        m_pSocketServer.reset();
        return hr;
    }
    // Every setter runs, in order, while the array is built, before any result is checked. The
    // first failure is then reported by its label, and the server is dropped.
    struct Setting {
        const char* name;
        HRESULT hr;
    } settings[] = {
        {"SetMaxProcessors( 4 )", m_pSocketServer->SetMaxProcessors(4)},
        {"SetMaxCompletionThread( 8 )", m_pSocketServer->SetMaxCompletionThread(8)},
        {"SetAcceptTimeOut( 3600 )", m_pSocketServer->SetAcceptTimeOut(kAcceptTimeOut)},
        {"SetMaximumDataPacketSize( 16*1024 )", m_pSocketServer->SetMaximumDataPacketSize(16 * 1024)},
        {"SetAcceptPoolSize( 100 )", m_pSocketServer->SetAcceptPoolSize(kAcceptPool)},
    };
    for (const Setting& setting : settings) {
        if (setting.hr != S_OK) {
            TraceMessage("SocketServerObj->%s Fail. HRESULT:0x%x \r\n\r\n", setting.name, setting.hr);
            m_pSocketServer.reset();
            return setting.hr;
        }
    }

    // The counters start at zero; UpdatePostAccept counts them again from the server before it
    // uses them.
    m_nMaxConnections = kMaxConnections;
    m_nPendingAcceptCount = m_nNewConnectCount = m_nConnectCount = 0;
    m_pConnections = std::make_unique<VX_SocketNetworkAgentQueue>();

    hr = m_pSocketServer->Listen(m_sHostIP.c_str(), m_szPort);
    if (hr != S_OK) {
        TraceMessage("SocketServerObj->Listen( IP:%s , PORT:%s )Fail. HRESULT:0x%x \r\n\r\n",
                     m_sHostIP.c_str(), m_szPort, hr);
        return hr;
    }

    // The receiver exists before the thread starts, because UDP_Thread reads m_pUdpReceiver at
    // once.
    m_pUdpReceiver = std::make_unique<platform::UdpReceiver>();
    m_UdpThread = std::thread(UDP_Thread, this);

    // A MessageMax given to Initiation wins. With -1, the registry's value is taken when it is
    // neither 0 nor 0xFFFFFFFF, capped at 50000; otherwise the value is 1.
    int nMessageMax = m_nMessageMax;
    {
        std::uint32_t stored = 0;
        bool usable = false;
        if (m_RegistryKey.Create(platform::kHiveLocalMachine, kPexwellEventKey)) {
            m_RegistryKey.WriteDword(kValueIsRunning, 1);
            usable =
                m_RegistryKey.ReadDword(kValueMessageMax, stored) && stored != 0xFFFFFFFFu && stored != 0;
            // The cap is applied to whatever was read, so a stored 70000 is taken as 50000.
            if (stored > static_cast<std::uint32_t>(kMessageMaxHighest))
                stored = kMessageMaxHighest;
        }
        if (nMessageMax == -1)
            nMessageMax = usable ? static_cast<int>(stored) : kMessageMaxLowest;
        m_nMessageMax = nMessageMax;
        // The effective value is written back, so readers see what the feeders use.
        if (m_RegistryKey.IsOpen())
            m_RegistryKey.WriteDword(kValueMessageMax, static_cast<std::uint32_t>(nMessageMax));
    }
    SetModulesMessageMax(nMessageMax);

    // Reset before the watcher starts, so a Set left over from an earlier stop does not end the
    // new watcher at once.
    m_RegistryEvent.TryReset();
    m_RegistryWatchThread = std::thread(RegistryWatchThread, this);

    std::printf("Pexwell(TCP) is ready to go.\n");
    TraceMessage("VX_LogServer::StartNetwork() Success. Listening on %s:%s\r\n", m_sHostIP.c_str(), m_szPort);
    m_pTimer->Start();
    m_fStatisticsElapsed = 0;
    m_fHousekeepingElapsed = kHousekeepingInterval;  // the first pass fills the accept pool
    m_nMessageCount = 0;
    m_bRunning = true;
    return S_OK;
}

// Stopping the receiver makes the blocked Receive return. The UDP thread is joined, offering its
// last batch on the way out, before the receiver is freed. Setting the event then ends the
// watcher.
void VX_LogServer::StopThreads() {
    if (m_pUdpReceiver)
        m_pUdpReceiver->Stop();
    if (m_UdpThread.joinable())
        m_UdpThread.join();
    m_pUdpReceiver.reset();
    m_RegistryEvent.Set();
    if (m_RegistryWatchThread.joinable())
        m_RegistryWatchThread.join();
}

HRESULT VX_LogServer::StopNetwork() {
    TraceMessage("VX_LogServer::StopNetwork() Closing the network system.\r\n");
    // From here on, IdleUpdate returns at once.
    m_bRunning = false;

    // The watcher must be gone before IsRunning is cleared: a flush it serves afterwards would set it again.
    StopThreads();

    // Each agent taken off the list is handed back to the server; with no server, it is only taken
    // off.
    if (m_pConnections) {
        VX_SocketNetworkAgent* pAgent = nullptr;
        while (m_pConnections->GetCount() > 0 && m_pConnections->RemoveAt(0, pAgent) == S_OK) {
            if (m_pSocketServer)
                m_pSocketServer->ReleaseSocketNetworkAgentObj(pAgent);
        }
    }
    // The server is destroyed only after all agents have been handed back to it.
    m_pSocketServer.reset();
    m_pConnections.reset();

    // IsRunning 0 tells readers that no service is buffering lines.
    if (m_RegistryKey.IsOpen()) {
        m_RegistryKey.WriteDword(kValueIsRunning, 0);
        m_RegistryKey.Close();
    }
    TraceMessage("VX_LogServer::StopNetwork() Done.\r\n");
    return S_OK;
}

void VX_LogServer::Shutdown() {
    TraceMessage("VX_LogServer::Shutdown() Stop requested (signal).\r\n");
    // Every connection is read until all are quiet: no packet and no accept event for
    // kShutdownQuietMs (at most kShutdownDrainMs). The accept pool is still refilled meanwhile: clients
    // the system has already connected have had their data acknowledged and must be read too. New
    // clients are refused once the listener closes (StopNetwork). Then what the UDP socket has queued.
    if (m_bRunning && m_pConnections) {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::milliseconds(kShutdownDrainMs);
        auto quietAt = Clock::now() + std::chrono::milliseconds(kShutdownQuietMs);
        for (;;) {
            // Reset each round, so that it counts only this round's packets.
            m_nPacketsTaken = 0;
            const std::uint64_t nAccepts = m_pSocketServer->GetAcceptEventCount();
            // A changed accept-event count means an accept completed: the pool is refilled and the
            // quiet time starts over.
            const bool bAccepted = nAccepts != m_nAcceptEventsSeen;
            if (bAccepted) {
                m_nAcceptEventsSeen = nAccepts;
                UpdatePostAccept(0);
            }
            UpdateNewConnect(0);
            UpdateReceivePackets(0);
            const auto now = Clock::now();
            if (m_nPacketsTaken > 0 || bAccepted)
                quietAt = now + std::chrono::milliseconds(kShutdownQuietMs);
            if (now >= quietAt || now >= deadline)
                break;
            if (m_nPacketsTaken == 0) {
                // Waits until the earlier of quiet time and deadline. The conversion rounds down,
                // so 0.4 ms left would become 0; the added millisecond avoids a busy loop. No stop
                // descriptor is passed here, unlike in WaitForWork.
                auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(std::min(quietAt, deadline) - now);
                m_pSocketServer->WaitForActivity(static_cast<int>(wait.count()) + 1, -1);
            }
        }
    }
    m_bRunning = false;
    // The UDP thread ends and offers what it holds, and FlushModules offers the TCP batch and
    // forces every feeder to write. StopNetwork's own StopThreads then finds the threads already
    // joined.
    StopThreads();
    FlushModules();
    StopNetwork();
}

bool VX_LogServer::IsNetworkRunning() {
    return m_bRunning;
}

// Does nothing; IdleUpdate calls it on each pass with the timer's delta.
void VX_LogServer::UpdateDelta(double) {}

void VX_LogServer::SetModulesMessageMax(int nMessageMax) {
    for (auto& feeder : m_pFeeder) {
        if (feeder)
            feeder->SetMessageMax(nMessageMax);
    }
}

void VX_LogServer::FlushModules() {
    // Pending TCP messages are offered first, so the forced flush includes them.
    OfferTcpMessages();
    for (auto& feeder : m_pFeeder) {
        if (feeder)
            feeder->Flush(true);
    }
}

void VX_LogServer::OfferMessages(const std::shared_ptr<const MessageBatch>& pBatch) {
    // The same shared batch goes to every feeder; only the count is taken from it here, for the
    // throughput line.
    m_nMessageCount.fetch_add(static_cast<std::int32_t>(pBatch->size()), std::memory_order_relaxed);
    FeedModules(pBatch);
}

void VX_LogServer::OfferTcpMessages() {
    std::lock_guard<std::mutex> lock(m_TcpLock);
    // Under m_TcpLock, the gathered batch is handed to the feeders and then dropped, so the next
    // DealPacket starts a fresh one instead of adding to a batch the feeders already hold.
    if (!m_pTcpMessages || m_pTcpMessages->empty())
        return;
    FeedModules(m_pTcpMessages);
    m_pTcpMessages.reset();
}

void VX_LogServer::FeedModules(const std::shared_ptr<const MessageBatch>& pBatch) {
    for (auto& feeder : m_pFeeder) {
        if (feeder)
            feeder->Offer(pBatch);
    }
}

// One pass of the main loop: a throughput line every 30 s, time-out checks once a second, accept
// pool refill, new connections, and one packet per ready connection. The pass ends with a wait
// when it took no packet.
HRESULT VX_LogServer::IdleUpdate(double fAccumulated) {
    if (!m_bRunning)
        return S_OK;
    m_nPacketsTaken = 0;
    double fDelta = m_pTimer->GetDelta();
    m_fStatisticsElapsed += fDelta;
    m_fHousekeepingElapsed += fDelta;
    // While the value is negative it stays so, which lets the first limit trace through at once.
    // After a trace it counts up from 0.
    if (m_fSinceConnectionLimitTrace >= 0)
        m_fSinceConnectionLimitTrace += fDelta;

    if (m_fStatisticsElapsed >= kStatisticsInterval) {
        // exchange takes and zeroes the count in one step, so messages counted meanwhile by the
        // UDP thread fall into the next interval. For example, 900 messages over 30.0 s print "Ave
        // = 30.00".
        std::int32_t count = m_nMessageCount.exchange(0);
        std::tm now = platform::LocalTime(static_cast<std::int64_t>(std::time(nullptr)));
        char stamp[80];
        std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d", now.tm_year + 1900,
                      now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec);
        std::printf("[%s] Ave = %.2f per second, Msg count = %d, Elapsed time = %.2f\n", stamp,
                    count / m_fStatisticsElapsed, count, m_fStatisticsElapsed);
        m_fStatisticsElapsed = 0;

        int connections = static_cast<int>(m_pConnections->GetCount());
        if (connections != m_nLastReportedConnections) {
            TraceMessage("VX_LogServer::IdleUpdate() Connections: %d\r\n", connections);
            m_nLastReportedConnections = connections;
        }
        // Keep-alive bytes go out with each throughput line.
        SendKeepAlive();
    }

    UpdateDelta(fDelta);
    // The time-outs are looked after once a second, the accept pool also as soon as an accept took a
    // client or completed; the connections only when they have packets.
    const bool bHousekeeping = m_fHousekeepingElapsed >= kHousekeepingInterval;
    if (bHousekeeping)
        m_fHousekeepingElapsed = 0;
    // UpdateAcceptTimeOut clears this flag, so its checks run at most once per housekeeping
    // interval.
    m_bTimeOutsDue = bHousekeeping;
    HRESULT hr = UpdateAcceptTimeOut(fAccumulated);
    if (hr != S_OK)
        TraceMessage("UpdateAcceptTimeOut() Fail. HRESULT:0x%x\r\n", hr);
    const std::uint64_t nAccepts = m_pSocketServer->GetAcceptEventCount();
    if (bHousekeeping || nAccepts != m_nAcceptEventsSeen) {
        m_nAcceptEventsSeen = nAccepts;
        hr = UpdatePostAccept(fAccumulated);
        if (hr != S_OK)
            TraceMessage("UpdatePostAccept() Fail. HRESULT:0x%x\r\n", hr);
    }
    hr = UpdateNewConnect(fAccumulated);
    if (hr != S_OK)
        TraceMessage("UpdateNewConnect() Fail. HRESULT:0x%x\r\n", hr);
    hr = UpdateReceivePackets(fAccumulated);
    if (hr != S_OK) {
        TraceMessage("UpdateReceivePackets() Fail. HRESULT:0x%x\r\n", hr);
        return LogServer_IdleUpdate_UpdateReceivePacketsFail;
    }
    // A pass that took a packet loops at once, since more may be queued.
    if (m_nPacketsTaken == 0)
        WaitForWork();
    return S_OK;
}

void VX_LogServer::WaitForWork() {
    // Asleep until a connection has a packet, an accept event comes or a stop is asked for, and no
    // longer than the next time-out check or throughput line.
    double fSeconds = std::min(kHousekeepingInterval - m_fHousekeepingElapsed,
                               kStatisticsInterval - m_fStatisticsElapsed);
    // Sleeps until the nearer of the two checks, rounded up. For example, with housekeeping 0.25 s
    // in and statistics 29.9 s in, min(0.75, 0.1) gives 100 ms; a negative remainder waits 0 ms.
    int nMs = static_cast<int>(std::ceil(std::max(fSeconds, 0.0) * 1000.0));
    // Woken by the first packet after a quiet spell, the pass waits a moment for the packets behind it:
    // one pass (and one wake-up of the writers' threads) per batch, not per packet.
    if (m_pSocketServer->WaitForActivity(nMs, platform::StopDescriptor()))
        std::this_thread::sleep_for(std::chrono::milliseconds(kGatherMs));
}

// Sends one byte of value 1 to each connection. Walking from the end lets a failing one be removed
// by index without skipping the next.
void VX_LogServer::SendKeepAlive() {
    const char one = 1;
    for (int i = static_cast<int>(m_pConnections->GetCount()) - 1; i >= 0; --i) {
        VX_SocketNetworkAgent* pAgent = nullptr;
        if (m_pConnections->GetAt(i, pAgent) != S_OK || !pAgent)
            continue;
        if (pAgent->Send(&one, 1) != S_OK) {
            TraceMessage("VX_LogServer::SendKeepAlive() Send Fail. (IP: %s) (Port: %s)\r\n",
                         pAgent->m_sRemoteIP.c_str(), pAgent->m_sRemotePort.c_str());
            m_pConnections->RemoveAt(i, pAgent);
            m_pSocketServer->ReleaseSocketNetworkAgentObj(pAgent);
        }
    }
}

// The server's release of agents runs on every pass; the time-out checks run only when IdleUpdate
// set m_bTimeOutsDue.
HRESULT VX_LogServer::UpdateAcceptTimeOut(double) {
    m_pSocketServer->UpdateReleaseSocketNetworkAgentObj();
    if (!m_bTimeOutsDue)
        return S_OK;
    m_bTimeOutsDue = false;
    ReleasePartialPacketConnections();
    std::uint32_t closed = 0;
    HRESULT hr = m_pSocketServer->ReleaseTimeOutPendingAcceptObj(kAcceptTimeOut, closed);
    if (hr != S_OK) {
        TraceMessage("SocketServerObj->ReleaseTimeOutPendingAcceptObj( %u ) Fail. HRESULT:0x%x\r\n",
                     kAcceptTimeOut, hr);
        return hr;
    }
    if (closed > 0) {
        TraceMessage("ReleaseTimeOutPendingAcceptObj() closed %u pending accepts (time-out %u s)\r\n", closed,
                     kAcceptTimeOut);
    }
    // Refreshed after the release, so the count reflects the accepts just closed.
    m_nPendingAcceptCount = static_cast<int>(m_pSocketServer->GetPendingAcceptCount());
    return S_OK;
}

// Closes new connections the server has held past kPartialPacketTimeOut, then established ones
// whose partial packet began that long ago. closed counts both.
void VX_LogServer::ReleasePartialPacketConnections() {
    std::uint32_t closed = 0;
    m_pSocketServer->ReleaseTimeOutNewConnections(kPartialPacketTimeOut, closed);
    const std::int64_t nNowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now().time_since_epoch())
                                    .count();
    for (int i = static_cast<int>(m_pConnections->GetCount()) - 1; i >= 0; --i) {
        VX_SocketNetworkAgent* pAgent = nullptr;
        if (m_pConnections->GetAt(static_cast<std::size_t>(i), pAgent) != S_OK || !pAgent)
            continue;
        std::int64_t nSince = pAgent->GetSocketPacketManager()->GetPartialPacketSinceMs();
        // 0 means no partial packet. A packet begun 31 000 ms ago passes the 30 000 ms bound, and
        // its connection is closed.
        if (nSince == 0 || nNowMs - nSince < static_cast<std::int64_t>(kPartialPacketTimeOut) * 1000)
            continue;
        m_pConnections->RemoveAt(static_cast<std::size_t>(i), pAgent);
        m_pSocketServer->ReleaseSocketNetworkAgentObj(pAgent);
        ++closed;
    }
    if (closed > 0) {
        TraceMessage("VX_LogServer closed %u connections stopped inside a packet for %u s.\r\n", closed,
                     kPartialPacketTimeOut);
    }
}

HRESULT VX_LogServer::UpdatePostAccept(double) {
    // Established, pending and new connections together count against m_nMaxConnections.
    m_nConnectCount = static_cast<int>(m_pConnections->GetCount());
    m_nPendingAcceptCount = static_cast<int>(m_pSocketServer->GetPendingAcceptCount());
    m_nNewConnectCount = static_cast<int>(m_pSocketServer->GetNewConnectionCount());
    const int nTaken = m_nConnectCount + m_nPendingAcceptCount + m_nNewConnectCount;
    if (nTaken >= m_nMaxConnections) {
        // New players wait in the listen queue until places come free: say so, but not for every pass.
        if (m_fSinceConnectionLimitTrace >= kConnectionLimitTraceInterval || m_fSinceConnectionLimitTrace < 0) {
            TraceMessage("VX_LogServer connection limit reached: %d connections (%d established, %d pending "
                         "accepts, %d new); new players wait.\r\n",
                         nTaken, m_nConnectCount, m_nPendingAcceptCount, m_nNewConnectCount);
            m_fSinceConnectionLimitTrace = 0;
        }
        return S_OK;
    }
    // Only the accepts no client has taken yet can serve a newcomer: silent clients on the others must
    // not empty the pool.
    const int nIdle = static_cast<int>(m_pSocketServer->GetIdleAcceptCount());
    // The pool counts only idle accepts, so accepts already holding a silent client do not stop a
    // refill.
    if (nIdle >= kAcceptPool)
        return S_OK;
    // Posts only what keeps both bounds: for example, 3 places left while 10 idle accepts are
    // missing posts 3.
    int n = std::min(m_nMaxConnections - nTaken, kAcceptPool - nIdle);
    HRESULT hr = m_pSocketServer->PostAccept(static_cast<std::uint32_t>(n));
    if (hr != S_OK) {
        TraceMessage("SocketServerObjPostAccept( %d ) Fail. HRESULT:0x%x\r\n\r\n", n, hr);
        return hr;
    }
    TraceMessage("SocketServerObj->PostAccept( %d ) Success.\r\n", n);
    return S_OK;
}

HRESULT VX_LogServer::UpdateNewConnect(double) {
    // Connections the server reports as new with a packet have their first packet read here. A
    // good first packet adds the connection to the list; a failing one is released, never listed.
    m_pSocketServer->TakeNewConnectionsHavePacket(m_ReadyAgents);
    for (VX_SocketNetworkAgent* pAgent : m_ReadyAgents) {
        HRESULT hr = UpdateReceivePacket(pAgent);
        if (hr != S_OK) {
            TraceMessage(
                "UpdateNewConnect() UpdateReceivePacket Fail. HRESULT:0x%x (IP: %s) (Port: %s)\r\n\r\n", hr,
                pAgent->m_sRemoteIP.c_str(), pAgent->m_sRemotePort.c_str());
            m_pSocketServer->ReleaseSocketNetworkAgentObj(pAgent);
            continue;
        }
        m_pConnections->Add(pAgent);
        TraceMessage("UpdateNewConnect() Success (IP: %s) (Port: %s)\r\n\r\n", pAgent->m_sRemoteIP.c_str(),
                     pAgent->m_sRemotePort.c_str());
        // More packets wait: marking the agent lets a later pass's UpdateReceivePackets take the
        // next one.
        if (pAgent->GetSocketPacketManager()->GetReceivePacketCount() > 0)
            m_pSocketServer->MarkHavePacket(pAgent);
    }
    return S_OK;
}

// Pops at most one packet, and none popped is not an error. Whatever DealPacket returns, the
// packet is freed, and the result decides whether the caller keeps the connection.
HRESULT VX_LogServer::UpdateReceivePacket(VX_SocketNetworkAgent* pAgent) {
    VX_SocketPacketManager* pManager = pAgent->GetSocketPacketManager();
    VX_SocketPacketBuffer* pPacket = nullptr;
    HRESULT hr = pManager->PopReceivePacket(pPacket);
    if (hr != S_OK) {
        TraceMessage("pSocketNetworkAgentObj->PopReceivePacket() Fail. HRESULT:0x%x\r\n\r\n", hr);
        return hr;
    }
    if (!pPacket)
        return S_OK;
    ++m_nPacketsTaken;
    // DealPacket copies the sender's address through this pointer into the agent's string.
    m_pPeerAddress = pAgent->m_sRemoteIP.c_str();
    hr = DealPacket(pPacket);
    if (hr != S_OK) {
        // A system packet also returns a failure here, so the callers release that connection.
        if (hr == LogServer_DealPacket_SystemPacket)
            TraceMessage("DealPacket() then get system packet. HRESULT:0x%x\r\n\r\n", hr);
        else
            TraceMessage("DealPacket() Fail. HRESULT:0x%x\r\n\r\n", hr);
        TraceMessage("DealPacket() not S_OK . (IP: %s) (Port: %s)\r\n\r\n", pAgent->m_sRemoteIP.c_str(),
                     pAgent->m_sRemotePort.c_str());
    }
    pManager->FreePacket(pPacket);
    return hr;
}

HRESULT VX_LogServer::UpdateReceivePackets(double) {
    // Only the connections that have packets are visited, one packet each per pass.
    m_pSocketServer->TakeConnectionsHavePacket(m_ReadyAgents);
    for (VX_SocketNetworkAgent* pAgent : m_ReadyAgents) {
        HRESULT hr = UpdateReceivePacket(pAgent);
        if (hr != S_OK) {
            TraceMessage(
                "UpdateReceivePackets() UpdateReceivePacket Fail. HRESULT:0x%x (IP: %s) (Port: %s)\r\n\r\n",
                hr, pAgent->m_sRemoteIP.c_str(), pAgent->m_sRemotePort.c_str());
            m_pConnections->Remove(pAgent);
            m_pSocketServer->ReleaseSocketNetworkAgentObj(pAgent);
        } else if (pAgent->GetSocketPacketManager()->GetReceivePacketCount() > 0) {
            // Marked again so that the next pass takes this connection's next packet; one packet
            // per connection per pass keeps connections even.
            m_pSocketServer->MarkHavePacket(pAgent);
        }
    }
    // One batch per pass: the writers' threads are woken once, not once per packet.
    OfferTcpMessages();
    return S_OK;
}

// Takes only user-data packets of exactly kTallyDataSize bytes that begin with the marker. The
// packet time is in bytes 16..19, least significant first, and the text starts at byte 20.
HRESULT VX_LogServer::DealPacket(VX_SocketPacketBuffer* pPacket) {
    if (!pPacket)
        return S_OK;
    PacketHeader header;
    HRESULT hr = pPacket->GetPacketBufferHead(header);
    if (hr != S_OK) {
        TraceMessage("pSocketPacketBufferObj->GetPacketBufferHead(). HRESULT:0x%x\r\n\r\n", hr);
        return hr;
    }
    if (header.uiPacketBufferFlag != FN_MSGID_UserData) {
        if (header.uiPacketBufferFlag >= FN_MSGID_SystemPeerClosed &&
            header.uiPacketBufferFlag <= FN_MSGID_SystemOperationUndefined) {
            TraceMessage("DealPacket() System event: %s (0x%x)\r\n\r\n",
                         SystemPacketEventText(header.uiPacketBufferFlag), header.uiPacketBufferFlag);
        } else {
            TraceMessage("FN_MSGID_UserData != uiPacketBufferFlag(0x%x)\r\n\r\n", header.uiPacketBufferFlag);
        }
        return LogServer_DealPacket_SystemPacket;
    }
    // Both the header's size and the data actually held must reach kTallyDataSize before the copy
    // below reads that many bytes.
    if (header.uiDataSize != kTallyDataSize || pPacket->GetPacketDataLength() < kTallyDataSize) {
        TraceMessage("DealPacket( ) get unknow packet. (The size (%d)is not match.)\r\n\r\n",
                     static_cast<int>(header.uiDataSize));
        return LogServer_DealPacket_DataSizeNotMatch;
    }
    // One byte longer than the data and zeroed, so the copy ends in a zero even when the text
    // field fills its bytes.
    char data[kTallyDataSize + 1] = {};
    std::memcpy(data, pPacket->GetPacketData(), kTallyDataSize);
    if (std::memcmp(data, kTallyMarker, sizeof kTallyMarker) != 0) {
        TraceMessage("DealPacket( ) get unknow packet. (The string for identifing is not match).\r\n\r\n");
        return LogServer_DealPacket_MarkerNotMatch;
    }
    const auto* raw = reinterpret_cast<const unsigned char*>(data + 16);
    // Built from single bytes, so the order is least significant first on any host and no
    // unaligned read is made.
    auto seconds = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(raw[0]) | static_cast<std::uint32_t>(raw[1]) << 8 |
        static_cast<std::uint32_t>(raw[2]) << 16 | static_cast<std::uint32_t>(raw[3]) << 24);
    PlayerMessage message;
    // A time too far ahead drops the message but keeps the connection (S_OK); times in the past
    // pass.
    if (seconds > static_cast<std::int64_t>(std::time(nullptr)) + kPacketTimeAheadMax) {
        TraceMessage("DealPacket( ) the time (%d) lies more than a day ahead; message refused.\r\n\r\n", seconds);
        return S_OK;
    }
    if (!PacketTimeToMessageTime(seconds, message.nTime)) {
        TraceMessage("DealPacket( ) the time (%d) cannot be converted; message skipped.\r\n\r\n", seconds);
        return S_OK;
    }
    // The text field is 256 bytes; one that is not zero-terminated ends with the field.
    if (!ParseMessage(data + 20, kTallyDataSize - 20, false, message) || !AdmitsPlayer(message.nTime, message.szPlayer))
        return S_OK;
    // The %s copy cuts the address to 15 characters and its zero.
    std::snprintf(message.szAddress, sizeof message.szAddress, "%s", m_pPeerAddress);
    m_nMessageCount.fetch_add(1, std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(m_TcpLock);
    // The batch is made on first use; OfferTcpMessages hands it over and drops it.
    if (!m_pTcpMessages)
        m_pTcpMessages = std::make_shared<MessageBatch>();
    m_pTcpMessages->push_back(message);
    return S_OK;
}

void VX_LogServer::DebugMessage(const char* pText) {
    TraceMessage("%s", pText ? pText : "");
}

// Called from the watcher thread. A WriteFile of 1 flushes every feeder, is reset to 0, and
// IsRunning is set again. MessageMax is then read, repaired in the key when missing, 0 or above
// 50000, and applied to the feeders.
void VX_LogServer::ApplyRegistrySettings(const platform::RegistryKey& key) {
    std::uint32_t value = 0;
    if (key.ReadDword(kValueWriteFile, value) && value == 1) {
        FlushModules();
        key.WriteDword(kValueWriteFile, 0);
        key.WriteDword(kValueIsRunning, 1);
    }
    std::uint32_t stored = 0;
    int nMessageMax;
    // A missing or zero value becomes 1 and is written back, so readers see the value in use.
    if (!key.ReadDword(kValueMessageMax, stored) || stored == 0) {
        nMessageMax = kMessageMaxLowest;
        key.WriteDword(kValueMessageMax, static_cast<std::uint32_t>(nMessageMax));
    } else if (stored > static_cast<std::uint32_t>(kMessageMaxHighest)) {
        nMessageMax = kMessageMaxHighest;
        key.WriteDword(kValueMessageMax, static_cast<std::uint32_t>(nMessageMax));
    } else {
        nMessageMax = static_cast<int>(stored);
    }
    m_nMessageMax = nMessageMax;
    SetModulesMessageMax(nMessageMax);
}

// Loops: it makes or opens the key, arms the watch, applies the settings, then waits for a change
// or the stop event. A Stopped outcome, or the event firing during a retry pause, ends the thread.
int RegistryWatchThread(VX_LogServer* pLogServer) {
    platform::NameThisThread("registry-watch");
    platform::RegistryWatch watch;
    for (;;) {
        // The key's folder may have been removed (by hand, by a cleaner): it is made again, with
        // IsRunning, so that the readers go on asking for flushes rather than reading a stale tree.
        platform::RegistryKey key;
        if (!key.Create(platform::kHiveLocalMachine, kPexwellEventKey) || !watch.Arm(key)) {
            TraceMessage("RegistryWatchThread() The key cannot be opened or watched; trying again.\r\n");
            if (pLogServer->m_RegistryEvent.Wait(kRegistryRetryMs))
                return 0;
            continue;
        }
        std::uint32_t running = 0;
        // IsRunning is written only when it is missing, for example after the key was removed and
        // made again.
        if (!key.ReadDword(kValueIsRunning, running))
            key.WriteDword(kValueIsRunning, 1);
        pLogServer->ApplyRegistrySettings(key);
        platform::RegistryWatch::Outcome outcome = watch.Wait(pLogServer->m_RegistryEvent);
        if (outcome == platform::RegistryWatch::Outcome::Stopped)
            return 0;
        // A failed wait pauses for kRegistryRetryMs before the key is made again; a change loops
        // straight back to apply it.
        if (outcome == platform::RegistryWatch::Outcome::Failed && pLogServer->m_RegistryEvent.Wait(kRegistryRetryMs))
            return 0;
    }
}

}  // namespace VexNamespace
