/*
 * Runs a real VX_SocketServer on a loopback port against plain client sockets. The fixture sets up
 * a listening server with posted accepts, takes connections once they have a packet, reads their
 * packets, and releases them by repeating UpdateReleaseSocketNetworkAgentObj until the wait-close
 * and wait-release counts reach zero. Tests cover handover, partial packets, end of connection,
 * send framing and limits, release with sends in flight, stopping completion threads, accept
 * timeout and failed reassembly. A scale test drives 1,000 clients through a loop that mimics the
 * service's main loop, and each test compares open descriptors before and after.
 */
#include "service/net/VX_SocketServer.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "service/base/VX_DebugManager.h"
#include "service/net/SocketPacketFrame.h"
#include "service/net/SocketServerResultCodes.h"
#include "service/net/VX_SocketBase.h"
#include "service/net/VX_SocketContainer.h"
#include "service/net/VX_SocketNetworkAgent.h"
#include "service/net/VX_SocketPacketManager.h"
#include "tests/support/LoopbackPeer.h"

namespace {

using namespace VexNamespace;

// Same wire form as in the packet manager tests: the 8-byte header, then the data.
std::string Frame(std::uint32_t flag, const std::string& data) {
    unsigned char header[kPacketHeaderSize];
    WritePacketHeader(PacketHeader{flag, static_cast<std::uint32_t>(data.size())}, header);
    return std::string(reinterpret_cast<char*>(header), kPacketHeaderSize) + data;
}

// Counts the entries in /proc/self/fd. The iterator's own descriptor is counted as well, but
// equally before and after, so the comparison still holds.
std::size_t OpenDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// Polls `done` until it holds or five seconds pass; the bound only keeps a broken build from hanging.
bool WaitFor(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A nonzero receiveBuffer sets SO_RCVBUF before connecting, so a small value limits how much
// unread data the client takes in.
int Connect(std::uint16_t port, int receiveBuffer = 0) {
    int client = ::socket(AF_INET, SOCK_STREAM, 0);
    if (receiveBuffer)
        ::setsockopt(client, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address = test_support::LoopbackAddress(port);
    EXPECT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return client;
}

// Loops because send may take only part of the bytes. MSG_NOSIGNAL turns a write to a closed
// connection into an error instead of SIGPIPE, which ASSERT_GT then reports.
void SendAll(int client, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::send(client, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        ASSERT_GT(n, 0);
        done += static_cast<std::size_t>(n);
    }
}

// The client's own port, which the server must report as the connection's remote port.
std::uint16_t LocalPort(int socket) {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size);
    return ntohs(address.sin_port);
}

struct Packet {
    std::uint32_t flag = 0;
    std::string data;
};

// A listening server set up as the service sets it up, and a stand-in for the service's main loop.
class SocketServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The baseline descriptor count is taken before the server opens anything.
        descriptorsBefore = OpenDescriptors();
        ASSERT_EQ(VX_SocketBase().StartupSocket(), S_OK);
        ASSERT_EQ(debugManager.Initiation("/nonexistent-folder/"), S_OK);
        server = std::make_unique<VX_SocketServer>();
        ASSERT_EQ(server->Initiation(&debugManager, AF_INET, SOCK_STREAM, IPPROTO_TCP), S_OK);
        server->SetMaxProcessors(4);
        // Completion threads must outnumber processors, hence 8 with 4.
        server->SetMaxCompletionThread(8);
        server->SetAcceptTimeOut(3600);
        server->SetMaximumDataPacketSize(16384);
        server->SetAcceptPoolSize(accepts);
        // Port 0 binds a free port, read back by GetListenPort; then `accepts` accepts are posted.
        ASSERT_EQ(server->Listen(std::string("127.0.0.1"), std::string("0")), S_OK);
        port = server->GetListenPort();
        ASSERT_NE(port, 0);
        ASSERT_EQ(server->PostAccept(accepts), S_OK);
    }

    // Releases the connections the test still holds and destroys the server before counting, so
    // every socket and port descriptor must be closed by then.
    void TearDown() override {
        for (VX_SocketNetworkAgent* pAgent : connections)
            server->ReleaseSocketNetworkAgentObj(pAgent);
        server.reset();
        EXPECT_EQ(OpenDescriptors(), descriptorsBefore) << "a socket or port descriptor was left open";
    }

    // The service's accept refill: keeps `accepts` accepts posted.
    void RefillAccepts() {
        // Connections accepted but not yet handed over still hold an accept, so they count as
        // posted; only the shortfall is posted.
        std::size_t posted = server->GetPendingAcceptCount() + server->GetNewConnectionCount();
        if (posted < accepts) {
            ASSERT_EQ(server->PostAccept(static_cast<std::uint32_t>(accepts - posted)), S_OK);
        }
    }

    VX_SocketNetworkAgent* TakeNewConnection() {
        // PopSocketNetworkAgentObjHavePacket hands out only a connection that already has a packet
        // queued, otherwise null; each one taken is recorded for TearDown.
        VX_SocketNetworkAgent* pAgent = nullptr;
        WaitFor([&] {
            EXPECT_EQ(server->PopSocketNetworkAgentObjHavePacket(pAgent), S_OK);
            return pAgent != nullptr;
        });
        if (pAgent)
            connections.push_back(pAgent);
        return pAgent;
    }

    // Returns false at once when nothing is queued, so NextPacket can poll it; a packet that is
    // found is copied out and freed.
    static bool PopPacket(VX_SocketNetworkAgent* pAgent, Packet& packet) {
        VX_SocketPacketManager* pPackets = pAgent->GetSocketPacketManager();
        VX_SocketPacketBuffer* pPacket = nullptr;
        EXPECT_EQ(pPackets->PopReceivePacket(pPacket), S_OK);
        if (!pPacket)
            return false;
        PacketHeader header;
        EXPECT_EQ(pPacket->GetPacketBufferHead(header), S_OK);
        packet.flag = header.uiPacketBufferFlag;
        packet.data.assign(pPacket->GetPacketData(), pPacket->GetPacketDataLength());
        pPackets->FreePacket(pPacket);
        return true;
    }

    // On timeout the test fails and a default packet, flag 0 with no data, is returned.
    Packet NextPacket(VX_SocketNetworkAgent* pAgent) {
        Packet packet;
        EXPECT_TRUE(WaitFor([&] { return PopPacket(pAgent, packet); }));
        return packet;
    }

    // Hands a connection back and runs the release steps until the server holds nothing of it.
    void ReleaseAndDrain(VX_SocketNetworkAgent* pAgent) {
        // Removed from connections first so that TearDown does not release it a second time.
        std::erase(connections, pAgent);
        ASSERT_EQ(server->ReleaseSocketNetworkAgentObj(pAgent), S_OK);
        EXPECT_TRUE(WaitFor([&] {
            server->UpdateReleaseSocketNetworkAgentObj();
            return server->GetWaitCloseCount() + server->GetWaitReleaseCount() == 0;
        }));
    }

    std::size_t descriptorsBefore = 0;
    std::size_t accepts = 16;
    VX_DebugManager debugManager;
    std::unique_ptr<VX_SocketServer> server;
    std::uint16_t port = 0;
    std::vector<VX_SocketNetworkAgent*> connections;
};

TEST_F(SocketServerTest, ClientSendingAWholePacketAtOnceIsHandedOverWithIt) {
    std::string message(276, 'm');
    int client = Connect(port);
    SendAll(client, Frame(FN_MSGID_UserData, message));

    VX_SocketNetworkAgent* pAgent = TakeNewConnection();
    ASSERT_NE(pAgent, nullptr);
    // The agent records the peer's address and port and the listening port as strings.
    EXPECT_EQ(pAgent->m_sRemoteIP, "127.0.0.1");
    EXPECT_EQ(pAgent->m_sRemotePort, std::to_string(LocalPort(client)));
    EXPECT_EQ(pAgent->m_sLocalPort, std::to_string(port));
    Packet packet = NextPacket(pAgent);
    EXPECT_EQ(packet.flag, FN_MSGID_UserData);
    EXPECT_EQ(packet.data, message);
    ::close(client);
}

TEST_F(SocketServerTest, ClientWithHalfAPacketStaysInTheNewConnectionQueue) {
    std::string framed = Frame(FN_MSGID_UserData, std::string(276, 'h'));
    int client = Connect(port);
    // 100 of the 284 bytes: the connection is accepted and counted as new, but it is not handed
    // over, even 50 ms later, until the rest arrives.
    SendAll(client, framed.substr(0, 100));
    ASSERT_TRUE(WaitFor([&] { return server->GetNewConnectionCount() == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    VX_SocketNetworkAgent* pAgent = nullptr;
    ASSERT_EQ(server->PopSocketNetworkAgentObjHavePacket(pAgent), S_OK);
    EXPECT_EQ(pAgent, nullptr);
    EXPECT_EQ(server->GetNewConnectionCount(), 1u);

    SendAll(client, framed.substr(100));
    pAgent = TakeNewConnection();
    ASSERT_NE(pAgent, nullptr);
    EXPECT_EQ(NextPacket(pAgent).data, std::string(276, 'h'));
    ::close(client);
}

TEST_F(SocketServerTest, EndOfConnectionQueuesExactlyOneSystemPacket) {
    struct Case {
        const char* name;
        bool reset;
        std::uint32_t flag;
    } cases[] = {{"peer closed", false, FN_MSGID_SystemPeerClosed},
                 {"peer reset", true, FN_MSGID_SystemConnectionReset}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A close and a reset each end the connection with exactly one system packet, after which
        // the receive is no longer in flight and nothing more is queued.
        int client = Connect(port);
        SendAll(client, Frame(FN_MSGID_UserData, "x"));
        VX_SocketNetworkAgent* pAgent = TakeNewConnection();
        ASSERT_NE(pAgent, nullptr);
        EXPECT_EQ(NextPacket(pAgent).data, "x");
        if (c.reset) {
            // SO_LINGER on with a zero timeout makes close send a reset instead of an orderly
            // shutdown.
            linger hard{1, 0};
            ::setsockopt(client, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        }
        ::close(client);
        EXPECT_EQ(NextPacket(pAgent).flag, c.flag);
        EXPECT_TRUE(WaitFor([&] { return !pAgent->HasReceiveInFlight(); })) << "the receive buffer is freed";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Packet extra;
        EXPECT_FALSE(PopPacket(pAgent, extra)) << "nothing after the end";
        ReleaseAndDrain(pAgent);
        // The finished connection used up one accept, so the pool is topped up before the next
        // case.
        RefillAccepts();
    }
}

TEST_F(SocketServerTest, SendFramesUpToTheMaximumDataSize) {
    int client = Connect(port);
    SendAll(client, Frame(FN_MSGID_UserData, "hi"));
    VX_SocketNetworkAgent* pAgent = TakeNewConnection();
    ASSERT_NE(pAgent, nullptr);

    std::string data(16384, '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    // The maximum of 16384 comes from SetUp: 16384 bytes are sent, while 16385 and 0 are refused.
    EXPECT_EQ(pAgent->Send(data.data(), 16384), S_OK);
    EXPECT_EQ(pAgent->Send(data.data(), 16385), SocketNetworkAgent_Send_DataSizeTooLarge);
    EXPECT_EQ(pAgent->Send(data.data(), 0), SocketNetworkAgent_Send_DataSizeTooSmall);

    // Reads exactly one frame of 8 + 16384 bytes, looping over partial receives.
    std::string wire(8 + 16384, '\0');
    std::size_t done = 0;
    while (done < wire.size()) {
        ssize_t n = ::recv(client, wire.data() + done, wire.size() - done, 0);
        ASSERT_GT(n, 0);
        done += static_cast<std::size_t>(n);
    }
    EXPECT_EQ(wire, Frame(FN_MSGID_UserData, data)) << "header: flag 0, size 16384, little-endian";
    ASSERT_TRUE(WaitFor([&] { return !pAgent->HasSendInFlight(); }));
    ::close(client);
}

TEST_F(SocketServerTest, ConnectionReleasedWithASendInFlightWaitsUntilTheSendCompletes) {
    // 600 sends of 16392 framed bytes, about 9.8 MB, cannot all fit in the socket buffers while
    // the client, with its 4096-byte receive buffer, reads nothing.
    int client = Connect(port, 4096);
    SendAll(client, Frame(FN_MSGID_UserData, "hi"));
    VX_SocketNetworkAgent* pAgent = TakeNewConnection();
    ASSERT_NE(pAgent, nullptr);
    // The client reads nothing, so the socket buffers fill and sends stay in flight.
    std::string data(16384, 's');
    std::size_t sent = 0;
    while (sent < 600) {
        ASSERT_EQ(pAgent->Send(data.data(), 16384), S_OK);
        ++sent;
    }
    std::erase(connections, pAgent);
    ASSERT_EQ(server->ReleaseSocketNetworkAgentObj(pAgent), S_OK);
    // After the release and 20 update passes over about 200 ms, the connection still waits to
    // close because a send is in flight.
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(server->UpdateReleaseSocketNetworkAgentObj(), S_OK);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(pAgent->HasSendInFlight());
    EXPECT_EQ(server->GetWaitCloseCount(), 1u);

    // Once the client reads everything, the sends complete and the release finishes.
    std::size_t received = 0;
    std::vector<char> chunk(65536);
    // recv stops returning data once the server ends the connection, so the total read shows
    // whether every queued send went out first: 600 * 16392 = 9835200 bytes.
    for (ssize_t n; (n = ::recv(client, chunk.data(), chunk.size(), 0)) > 0;)
        received += static_cast<std::size_t>(n);
    EXPECT_EQ(received, sent * (16384 + 8)) << "every byte sent before the end of the stream";
    EXPECT_TRUE(WaitFor([&] {
        server->UpdateReleaseSocketNetworkAgentObj();
        return server->GetWaitCloseCount() + server->GetWaitReleaseCount() == 0;
    }));
    ::close(client);
}

TEST_F(SocketServerTest, StopEndsEveryCompletionThreadBlockedInTheWait) {
    // Every completion thread must end although each is blocked waiting, with no completions to
    // wake it.
    ASSERT_GE(server->GetCompletionThreadCount(), 1u);
    ASSERT_EQ(server->StopCompletionThreads(), S_OK);
    EXPECT_EQ(server->GetCompletionThreadCount(), 0u);
}

TEST_F(SocketServerTest, SilentClientIsClosedWhenItsAcceptTimesOut) {
    // The client sends nothing, so its connection remains a pending accept.
    // ReleaseTimeOutPendingAcceptObj is polled until it closes one; the pool shrinks by one with
    // no refill, and the client's recv sees end of stream or an error.
    int client = Connect(port);
    std::uint32_t closed = 0;
    ASSERT_TRUE(WaitFor([&] {
        EXPECT_EQ(server->ReleaseTimeOutPendingAcceptObj(1, closed), S_OK);
        return closed > 0;
    }));
    EXPECT_EQ(closed, 1u);
    EXPECT_TRUE(WaitFor([&] { return server->GetPendingAcceptCount() == accepts - 1; })) << "accept freed";
    char byte;
    EXPECT_LE(::recv(client, &byte, 1, 0), 0) << "the client sees its connection end";
    EXPECT_EQ(server->GetNewConnectionCount(), 0u);
    ::close(client);
}

TEST_F(SocketServerTest, ConnectionWhoseReassemblyFailsIsStillReleased) {
    int client = Connect(port);
    SendAll(client, Frame(FN_MSGID_UserData, "ok"));
    VX_SocketNetworkAgent* pAgent = TakeNewConnection();
    ASSERT_NE(pAgent, nullptr);
    EXPECT_EQ(NextPacket(pAgent).data, "ok");

    unsigned char header[kPacketHeaderSize];
    // A data size of 0x7FFF8 is the first that reassembly refuses, so the agent queues a
    // ProcessReceiveFail packet and stops receiving; release must still complete.
    WritePacketHeader(PacketHeader{FN_MSGID_UserData, 0x7FFF8}, header);
    SendAll(client, std::string(reinterpret_cast<char*>(header), sizeof header));
    EXPECT_EQ(NextPacket(pAgent).flag, FN_MSGID_SystemProcessReceiveFail);
    EXPECT_FALSE(pAgent->HasReceiveInFlight()) << "the receive is not posted again";
    ReleaseAndDrain(pAgent);
    ::close(client);
}

// 1,000 clients each send 100 numbered packets at once; the main-loop stand-in takes one packet per
// connection per pass, checks the order, and releases each connection after its close.
TEST(SocketServerScaleTest, ThousandClientsEveryPacketOnceInOrderAndAllReleased) {
    constexpr int kClients = 1000;
    constexpr int kPackets = 100;
    ASSERT_EQ(VX_SocketBase().StartupSocket(), S_OK);
    const std::size_t descriptorsBefore = OpenDescriptors();
    VX_DebugManager debugManager;
    ASSERT_EQ(debugManager.Initiation("/nonexistent-folder/"), S_OK);
    auto server = std::make_unique<VX_SocketServer>();
    ASSERT_EQ(server->Initiation(&debugManager, AF_INET, SOCK_STREAM, IPPROTO_TCP), S_OK);
    server->SetMaxProcessors(4);
    server->SetMaxCompletionThread(8);
    // The pool holds up to 1024, while the loop keeps 100 accepts posted.
    server->SetAcceptPoolSize(1024);
    ASSERT_EQ(server->Listen(std::string("127.0.0.1"), std::string("0")), S_OK);
    const std::uint16_t port = server->GetListenPort();
    constexpr std::size_t kAccepts = 100;
    ASSERT_EQ(server->PostAccept(kAccepts), S_OK);

    // Clients connect and send one after another; each client's 100 frames of 284 bytes go out in
    // one SendAll, and all sockets close only after every client has sent.
    std::thread clients([&] {
        std::vector<int> sockets;
        for (int c = 0; c < kClients; ++c) {
            int client = Connect(port);
            std::string stream;
            for (std::uint32_t seq = 0; seq < kPackets; ++seq) {
                std::string data(276, '\0');
                // The first 8 data bytes carry the client index and sequence number in host byte
                // order; the reader is in the same process and decodes them the same way.
                std::uint32_t ids[2] = {static_cast<std::uint32_t>(c), seq};
                std::memcpy(data.data(), ids, sizeof ids);
                stream += Frame(FN_MSGID_UserData, data);
            }
            SendAll(client, stream);
            sockets.push_back(client);
        }
        for (int client : sockets)
            ::close(client);
    });

    struct Seen {
        std::uint32_t client = 0;
        std::uint32_t next = 0;
    };
    // Each taken connection with what it has seen so far: client is ~0u until the first packet
    // names it, and next is the sequence number expected.
    std::vector<std::pair<VX_SocketNetworkAgent*, Seen>> list;
    std::size_t packets = 0;
    std::size_t released = 0;
    std::vector<int> perClient(kClients, 0);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // Each pass runs the release step, tops accepts up to 100, takes at most one new connection,
    // then takes one packet from each connection.
    while (released < kClients && std::chrono::steady_clock::now() < deadline) {
        server->UpdateReleaseSocketNetworkAgentObj();
        std::size_t posted = server->GetPendingAcceptCount() + server->GetNewConnectionCount();
        if (posted < kAccepts) {
            ASSERT_EQ(server->PostAccept(static_cast<std::uint32_t>(kAccepts - posted)), S_OK);
        }
        VX_SocketNetworkAgent* pNew = nullptr;
        ASSERT_EQ(server->PopSocketNetworkAgentObjHavePacket(pNew), S_OK);
        if (pNew)
            list.push_back({pNew, Seen{~0u, 0}});
        bool took = false;
        // Walks the list backwards so that erasing entry i does not shift entries still to be
        // visited.
        for (std::size_t i = list.size(); i-- > 0;) {
            auto& [pAgent, seen] = list[i];
            VX_SocketPacketManager* pPackets = pAgent->GetSocketPacketManager();
            VX_SocketPacketBuffer* pPacket = nullptr;
            ASSERT_EQ(pPackets->PopReceivePacket(pPacket), S_OK);
            if (!pPacket)
                continue;
            took = true;
            PacketHeader header;
            ASSERT_EQ(pPacket->GetPacketBufferHead(header), S_OK);
            if (header.uiPacketBufferFlag == FN_MSGID_UserData) {
                ASSERT_EQ(header.uiDataSize, 276u);
                std::uint32_t ids[2];
                std::memcpy(ids, pPacket->GetPacketData(), sizeof ids);
                if (seen.client == ~0u)
                    seen.client = ids[0];
                ASSERT_EQ(ids[0], seen.client);
                ASSERT_EQ(ids[1], seen.next) << "in order, none lost, none twice";
                ++seen.next;
                ++packets;
                pPackets->FreePacket(pPacket);
                continue;
            }
            // Any packet that is not data must be the close, arriving only after all 100 data
            // packets.
            EXPECT_EQ(header.uiPacketBufferFlag, FN_MSGID_SystemPeerClosed);
            EXPECT_EQ(seen.next, static_cast<std::uint32_t>(kPackets));
            // Guards the index, since a connection closed before any data would still have client
            // ~0u.
            if (seen.client < kClients)
                ++perClient[seen.client];
            pPackets->FreePacket(pPacket);
            server->ReleaseSocketNetworkAgentObj(pAgent);
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            ++released;
        }
        // Sleeps only on a pass that took nothing, so a busy loop drains at full speed.
        if (!took)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    clients.join();
    // 1000 clients times 100 packets must make 100000 packets, each taken once.
    EXPECT_EQ(packets, std::size_t{kClients} * kPackets);
    EXPECT_EQ(released, std::size_t{kClients});
    for (int c = 0; c < kClients; ++c)
        ASSERT_EQ(perClient[c], 1) << "client " << c;
    // Waits until the server holds no connection waiting to close, to be released or to be handed
    // over before destroying it and counting descriptors.
    EXPECT_TRUE(WaitFor([&] {
        server->UpdateReleaseSocketNetworkAgentObj();
        return server->GetWaitCloseCount() + server->GetWaitReleaseCount() +
                   server->GetNewConnectionCount() ==
               0;
    }));
    server.reset();
    EXPECT_EQ(OpenDescriptors(), descriptorsBefore);
}

}  // namespace
