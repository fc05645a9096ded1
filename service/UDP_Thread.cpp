#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <thread>

#include "platform/MessageBox.h"
#include "platform/ThreadName.h"
#include "platform/UdpReceiver.h"
#include "service/PlayerMessage.h"
#include "service/VX_LogServer.h"
#include "service/base/VX_DebugManager.h"

namespace VexNamespace {

namespace {

// Room for about a second of the heaviest load in the kernel, so that a burst is taken late rather than
// dropped. Beyond net.core.rmem_max only when the process may (SO_RCVBUFFORCE).
constexpr int kUdpReceiveBufferBytes = 256 << 20;

}  // namespace

int UDP_Thread(VX_LogServer* pLogServer) {
    platform::NameThisThread("udp");
    platform::UdpReceiver& receiver = *pLogServer->m_pUdpReceiver;
    // An operator who names the listen address wants the players' datagrams on that address only too.
    const char* configured = std::getenv("PEXWELL_LISTEN_ADDRESS");
    const std::string address = configured && *configured ? pLogServer->GetHostIP() : "0.0.0.0";
    int error = receiver.Open(address.c_str(), VX_LogServer::UdpPort(), kUdpReceiveBufferBytes);
    if (error != 0) {
        char text[512];
        std::snprintf(text, sizeof text, "[UDP_Thread] CSocket  Create failed. GetLastError=%d\r\n", error);
        pLogServer->DebugMessage(text);
        platform::ShowMessageBox("Error initial socket.");
        return 1;
    }
    TraceMessage("[UDP_Thread] Address %s port %u, receive buffer %d bytes.\r\n", address.c_str(),
                 VX_LogServer::UdpPort(), receiver.BufferBytes());
    std::printf("Pexwell(UDP) is ready to go.\n");

    for (;;) {
        int n = receiver.Receive();
        if (n == 0)
            break;
        if (n < 0) {
            if (receiver.IsStopped())
                break;
            TraceMessage("[UDP_Thread] Receive failed. errno=%d\r\n", errno);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        auto pBatch = std::make_shared<MessageBatch>(static_cast<std::size_t>(n));
        std::size_t accepted = 0;
        for (int i = 0; i < n; ++i) {
            const platform::UdpReceiver::Datagram& datagram = receiver.At(i);
            PlayerMessage& message = (*pBatch)[accepted];
            message.nTime = static_cast<std::int64_t>(std::time(nullptr));
            if (!ParseMessage(datagram.pText, datagram.nLength, true, message) ||
                !pLogServer->AdmitsPlayer(message.nTime, message.szPlayer))
                continue;
            std::memcpy(message.szAddress, datagram.szFrom, sizeof message.szAddress);
            ++accepted;
        }
        if (accepted == 0)
            continue;
        pBatch->resize(accepted);
        pLogServer->OfferMessages(pBatch);
    }
    return 0;
}

}  // namespace VexNamespace
