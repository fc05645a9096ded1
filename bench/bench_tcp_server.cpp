// Throughput of the completion-port server on loopback: 276-byte user packets taken by a main loop that
// behaves like the service's (one new connection and one packet per connection per pass, 1 ms sleep
// when a pass takes nothing), with 1, 100 and 1,000 client connections; then the memory the server
// holds per idle connection.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "bench/BenchSupport.h"
#include "service/base/VX_DebugManager.h"
#include "service/net/SocketPacketFrame.h"
#include "service/net/VX_SocketBase.h"
#include "service/net/VX_SocketNetworkAgent.h"
#include "service/net/VX_SocketPacketManager.h"
#include "service/net/VX_SocketServer.h"
#include "tests/support/LoopbackPeer.h"

namespace {

using namespace VexNamespace;

constexpr std::uint32_t kDataSize = 276;
constexpr std::size_t kAcceptPool = 100;
constexpr int kClientThreads = 2;

int Connect(std::uint16_t port) {
    int client = test_support::ConnectLoopback(port);
    if (client < 0) {
        std::perror("connect");
        std::exit(1);
    }
    return client;
}

bool SendAll(int client, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::send(client, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Heap bytes in use (what the server allocates; kernel socket buffers are not counted).
double HeapKiB() {
    return static_cast<double>(::mallinfo2().uordblks) / 1024.0;
}

// The server as the service sets it up, and the service's main loop around it.
class Service {
  public:
    Service() {
        m_DebugManager.Initiation("/nonexistent-folder/");
        m_Server.Initiation(&m_DebugManager, AF_INET, SOCK_STREAM, IPPROTO_TCP);
        m_Server.SetMaxProcessors(4);
        m_Server.SetMaxCompletionThread(8);
        m_Server.SetAcceptTimeOut(3600);
        m_Server.SetMaximumDataPacketSize(16 * 1024);
        m_Server.SetAcceptPoolSize(kAcceptPool);
        if (m_Server.Listen(std::string("127.0.0.1"), std::string("0")) != S_OK) {
            std::fprintf(stderr, "listen failed\n");
            std::exit(1);
        }
    }

    ~Service() {
        for (VX_SocketNetworkAgent* pAgent : m_Connections)
            m_Server.ReleaseSocketNetworkAgentObj(pAgent);
    }

    std::uint16_t Port() { return m_Server.GetListenPort(); }
    std::size_t Connections() const { return m_Connections.size(); }

    /// One pass of the main loop; returns the user packets taken.
    std::size_t Pass() {
        m_Server.UpdateReleaseSocketNetworkAgentObj();
        std::size_t posted = m_Server.GetPendingAcceptCount() + m_Server.GetNewConnectionCount();
        if (posted < kAcceptPool)
            m_Server.PostAccept(static_cast<std::uint32_t>(kAcceptPool - posted));
        std::size_t taken = 0;
        VX_SocketNetworkAgent* pNew = nullptr;
        m_Server.PopSocketNetworkAgentObjHavePacket(pNew);
        if (pNew) {
            m_Connections.push_back(pNew);
        }
        for (std::size_t i = m_Connections.size(); i-- > 0;) {
            VX_SocketPacketManager* pPackets = m_Connections[i]->GetSocketPacketManager();
            VX_SocketPacketBuffer* pPacket = nullptr;
            pPackets->PopReceivePacket(pPacket);
            if (!pPacket)
                continue;
            PacketHeader header;
            pPacket->GetPacketBufferHead(header);
            pPackets->FreePacket(pPacket);
            if (header.uiPacketBufferFlag == FN_MSGID_UserData) {
                ++taken;
                continue;
            }
            m_Server.ReleaseSocketNetworkAgentObj(m_Connections[i]);
            m_Connections.erase(m_Connections.begin() + static_cast<std::ptrdiff_t>(i));
        }
        if (taken == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return taken;
    }

  private:
    VX_DebugManager m_DebugManager;
    VX_SocketServer m_Server;
    std::vector<VX_SocketNetworkAgent*> m_Connections;
};

// Connects `connections` clients, each sending `perConnection` packets in batches; returns packets/s
// from the first byte sent to the last packet taken by the main loop.
double Run(int connections, std::size_t perConnection) {
    Service service;
    const std::uint16_t port = service.Port();
    std::vector<int> clients;
    // Each client's first packet gets it accepted and into the main loop's list before timing starts.
    std::string first = std::string(8, '\0') + std::string(kDataSize, 'f');
    WritePacketHeader(PacketHeader{FN_MSGID_UserData, kDataSize},
                      reinterpret_cast<unsigned char*>(first.data()));
    std::size_t warmup = 0;
    for (int c = 0; c < connections; ++c) {
        clients.push_back(Connect(port));
        SendAll(clients.back(), first.data(), first.size());
        while (service.Connections() + 50 < clients.size())
            warmup += service.Pass();
    }
    while (service.Connections() < clients.size() || warmup < clients.size())
        warmup += service.Pass();

    constexpr std::size_t kBatch = 64;
    std::string batch;
    for (std::size_t i = 0; i < kBatch; ++i)
        batch += first;
    std::atomic<bool> go{false};
    std::vector<std::thread> senders;
    for (int t = 0; t < kClientThreads; ++t) {
        senders.emplace_back([&, t] {
            while (!go.load())
                std::this_thread::yield();
            for (std::size_t sent = 0; sent < perConnection; sent += kBatch) {
                std::size_t count = std::min(kBatch, perConnection - sent);
                for (std::size_t c = static_cast<std::size_t>(t); c < clients.size(); c += kClientThreads) {
                    SendAll(clients[c], batch.data(), count * first.size());
                }
            }
        });
    }
    const std::size_t total = perConnection * static_cast<std::size_t>(connections);
    std::size_t taken = 0;
    bench::Clock::time_point start = bench::Clock::now();
    go = true;
    while (taken < total)
        taken += service.Pass();
    double seconds = bench::SecondsSince(start);
    for (std::thread& sender : senders)
        sender.join();
    for (int client : clients)
        ::close(client);
    while (service.Connections() > 0)
        service.Pass();
    return static_cast<double>(total) / seconds;
}

// Heap memory the server holds per accepted, idle connection.
double IdleKiBPerConnection(int connections) {
    Service service;
    std::string first = std::string(8, '\0') + std::string(kDataSize, 'i');
    WritePacketHeader(PacketHeader{FN_MSGID_UserData, kDataSize},
                      reinterpret_cast<unsigned char*>(first.data()));
    for (int i = 0; i < 200; ++i)
        service.Pass();  // accept pool and threads in place
    double before = HeapKiB();
    std::vector<int> clients;
    for (int c = 0; c < connections; ++c) {
        clients.push_back(Connect(service.Port()));
        SendAll(clients.back(), first.data(), first.size());
        while (service.Connections() + 50 < clients.size())
            service.Pass();
    }
    while (service.Connections() < clients.size())
        service.Pass();
    for (int i = 0; i < 5; ++i)
        service.Pass();  // the first packets taken and freed: idle now
    double after = HeapKiB();
    for (int client : clients)
        ::close(client);
    while (service.Connections() > 0)
        service.Pass();
    return (after - before) / connections;
}

}  // namespace

int main() {
    VX_SocketBase().StartupSocket();
    std::printf("user packets of %u bytes through the server on 127.0.0.1 (machine shared: figures vary)\n",
                kDataSize);
    double rate = 0;
    for (int connections : {1, 100, 1000}) {
        std::size_t perConnection = 600000 / static_cast<std::size_t>(connections);
        rate = Run(connections, perConnection);
        std::printf("%d connections: %.0f packets/s\n", connections, rate);
        std::fflush(stdout);
    }
    double kib = IdleKiBPerConnection(1000);
    std::printf("%.0f packets/s at 1000 connections, %.1f KiB per idle connection\n", rate, kib);
    return 0;
}
