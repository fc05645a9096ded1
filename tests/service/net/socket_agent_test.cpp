/*
 * Tests VX_SocketNetworkAgent's completion handling without real traffic. Each test sets a
 * VX_SocketBuffer's operation flag and overlapped error by hand, calls HandleIO, and reads the
 * resulting packet flag from the agent's packet manager. It also checks argument and setup codes
 * of the agent, VX_SocketServer and VX_SocketListen, including clamping of the maximum data packet
 * size and an address already in use, plus host name lookup in VX_SocketBase.
 */
#include "service/net/VX_SocketNetworkAgent.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/SocketError.h"
#include "service/base/VX_DebugManager.h"
#include "service/net/SocketPacketFrame.h"
#include "service/net/SocketServerResultCodes.h"
#include "service/net/VX_SocketBase.h"
#include "service/net/VX_SocketBuffer.h"
#include "service/net/VX_SocketContainer.h"
#include "service/net/VX_SocketPacketManager.h"
#include "service/net/VX_SocketServer.h"

namespace {

using namespace VexNamespace;

class SocketAgentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Initiation succeeds even for a folder that does not exist; the agent then needs the
        // initiated debug manager and container.
        ASSERT_EQ(debugManager.Initiation("/nonexistent-folder/"), S_OK);
        ASSERT_EQ(container.Initiation(&debugManager, AF_INET, SOCK_STREAM, IPPROTO_TCP), S_OK);
        ASSERT_EQ(agent.Initiation(&debugManager, &container), S_OK);
    }

    // Takes one queued packet and returns its flag, freeing the packet first, or returns
    // 0xFFFFFFFF when the queue is empty.
    std::uint32_t PopFlag() {
        VX_SocketPacketBuffer* pPacket = nullptr;
        EXPECT_EQ(agent.GetSocketPacketManager()->PopReceivePacket(pPacket), S_OK);
        if (!pPacket)
            return 0xFFFFFFFF;
        PacketHeader header;
        EXPECT_EQ(pPacket->GetPacketBufferHead(header), S_OK);
        agent.GetSocketPacketManager()->FreePacket(pPacket);
        return header.uiPacketBufferFlag;
    }

    VX_DebugManager debugManager;
    VX_SocketContainer container;
    VX_SocketNetworkAgent agent;
};

TEST_F(SocketAgentTest, FailedCompletionBecomesTheSystemPacketOfItsError) {
    struct Case {
        int error;
        int operationFlag;
        std::uint32_t flag;
    } cases[] = {
        {platform::kWsaConnectionAborted, SocketOperationFlag_Receive, FN_MSGID_SystemConnectionAborted},
        {platform::kWsaConnectionReset, SocketOperationFlag_Send, FN_MSGID_SystemConnectionReset},
        {platform::kWsaTimedOut, SocketOperationFlag_Receive, FN_MSGID_SystemIoError},
        {platform::kWsaOperationAborted, SocketOperationFlag_Send, FN_MSGID_SystemIoError}};
    // A failed completion (first argument false) with the error in the overlapped record yields
    // one system packet. Aborted and reset get their own flags, while a timeout and an aborted
    // operation both give the generic I/O error flag, for receives and sends alike.
    for (const Case& c : cases) {
        VX_SocketBuffer buffer;
        ASSERT_EQ(buffer.CreateBuffer(64), S_OK);
        buffer.SetOperationFlag(c.operationFlag);
        buffer.GetOverlapped()->nError = c.error;
        EXPECT_EQ(agent.HandleIO(false, &buffer, 0), S_OK);
        EXPECT_EQ(PopFlag(), c.flag) << c.error;
        EXPECT_EQ(PopFlag(), 0xFFFFFFFFu) << "one packet per completion";
    }
}

TEST_F(SocketAgentTest, CompletionOfAnUnknownOperationIsReported) {
    VX_SocketBuffer buffer;
    ASSERT_EQ(buffer.CreateBuffer(64), S_OK);
    // Flag 9 is neither the receive nor the send flag used above; even a successful 10-byte
    // completion becomes the undefined-operation packet.
    buffer.SetOperationFlag(9);
    EXPECT_EQ(agent.HandleIO(true, &buffer, 10), S_OK);
    EXPECT_EQ(PopFlag(), FN_MSGID_SystemOperationUndefined);
}

TEST_F(SocketAgentTest, ArgumentChecks) {
    VX_SocketNetworkAgent fresh;
    EXPECT_EQ(fresh.Initiation(nullptr, &container), SocketNetworkAgent_Initiation_DebugManagerNull);
    EXPECT_EQ(fresh.Initiation(&debugManager, nullptr), SocketNetworkAgent_Initiation_SocketContainerObjNull);
    EXPECT_EQ(agent.PostReceiveBuffer(0), SocketNetworkAgent_PostReceiveBuffer_BufferSizeCannotBeZero);
    EXPECT_EQ(agent.PostReceiveBuffer(64), SocketContainer_PostReceive_Fail) << "not associated with a port";
    EXPECT_FALSE(agent.HasReceiveInFlight()) << "a receive that was not posted is not left in flight";

    // Requested sizes are clamped into 512..16384: 100 rises to 512, 20000 falls to 16384, and
    // 4096 is kept.
    for (auto [asked, kept] : {std::pair{100u, 512u}, {20000u, 16384u}, {4096u, 4096u}}) {
        agent.SetMaximumDataPacketSize(asked);
        EXPECT_EQ(agent.GetMaximumDataPacketSize(), kept) << asked;
    }
}

TEST(SocketServerSetupTest, CodesOfTheSetupSteps) {
    VX_DebugManager debugManager;
    ASSERT_EQ(debugManager.Initiation("/nonexistent-folder/"), S_OK);
    VX_SocketServer server;
    EXPECT_EQ(server.Initiation(nullptr, AF_INET, SOCK_STREAM, IPPROTO_TCP),
              SocketServer_Initiation_DebugManagerNull);
    // Listen before Initiation is refused.
    EXPECT_EQ(server.Listen(std::string("127.0.0.1"), std::string("0")), SocketServer_Listen_NoInitiation);
    ASSERT_EQ(server.Initiation(&debugManager, AF_INET, SOCK_STREAM, IPPROTO_TCP), S_OK);

    // With 4 processors, 4 completion threads are refused and 8 accepted, so the count must be
    // above the processor count.
    server.SetMaxProcessors(4);
    EXPECT_EQ(server.SetMaxCompletionThread(4),
              SocketServer_SetMaxCompletionThread_MustMoreThanMaxProcessors);
    EXPECT_EQ(server.SetMaxCompletionThread(8), S_OK);
    server.SetMaximumDataPacketSize(20000);
    // The server applies the same 16384 upper clamp as the agent.
    EXPECT_EQ(server.GetMaximumDataPacketSize(), 16384u);

    VX_SocketListen bad;
    ASSERT_EQ(bad.Initiation(&debugManager, AF_INET, SOCK_STREAM, IPPROTO_TCP), S_OK);
    // Listen takes a numeric address, so the name localhost is refused, and an empty port string
    // is refused too.
    EXPECT_EQ(bad.Listen("localhost", "0", 5), SocketListen_Listen_IPInvalid);
    EXPECT_EQ(bad.Listen("127.0.0.1", "", 5), SocketListen_Listen_PortNull);

    // Port 0 lets the system pick a free port, which GetListenPort reports; a second socket
    // listening on it gets SocketListen_AddressInUse.
    ASSERT_EQ(server.Listen(std::string("127.0.0.1"), std::string("0")), S_OK);
    VX_SocketListen second;
    ASSERT_EQ(second.Initiation(&debugManager, AF_INET, SOCK_STREAM, IPPROTO_TCP), S_OK);
    EXPECT_EQ(second.Listen("127.0.0.1", static_cast<int>(server.GetListenPort()), 5),
              SocketListen_AddressInUse);
}

TEST(SocketBaseTest, HostNameResolvesAndTcpIsThere) {
    VX_SocketBase base;
    EXPECT_EQ(base.StartupSocket(), S_OK);
    EXPECT_EQ(base.TestProtocol(), S_OK);
    std::string name;
    ASSERT_EQ(base.GetHostName(name), S_OK);
    EXPECT_FALSE(name.empty());
    VX_HostEntry entry;
    ASSERT_EQ(base.GetHostByName("localhost", entry), S_OK);
    ASSERT_FALSE(entry.Addresses.empty());
    EXPECT_EQ(entry.Addresses.front(), "127.0.0.1");
}

}  // namespace
