#include <cerrno>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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

/// Batches handed to the writers are used again once every feeder has let go of them: a batch of 64
/// messages is 36 KB, and allocating and zeroing one per receive cost more than parsing its messages.
class BatchPool {
  public:
    /// A batch of `size` messages that no other thread holds any more. Only the messages beyond the
    /// batch's previous size are initialised; the caller fills every one it keeps.
    std::shared_ptr<MessageBatch> Take(std::size_t size) {
        for (auto& pBatch : m_Batches) {
            if (pBatch.use_count() == 1) {
                // The feeders' last reads happen before they drop their references (a release); this
                // fence makes them happen before the refill.
                std::atomic_thread_fence(std::memory_order_acquire);
                pBatch->resize(size);
                return pBatch;
            }
        }
        auto pBatch = std::make_shared<MessageBatch>(size);
        if (m_Batches.size() < kKept)
            m_Batches.push_back(pBatch);
        return pBatch;
    }

  private:
    // Enough for the batches queued at the feeders in a burst; more are made (and freed) when needed.
    static constexpr std::size_t kKept = 64;
    std::vector<std::shared_ptr<MessageBatch>> m_Batches;
};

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

    BatchPool batches;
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
        std::shared_ptr<MessageBatch> pBatch = batches.Take(static_cast<std::size_t>(n));
        // The datagrams of one receive were queued together: one reading of the clock serves them all.
        const auto now = static_cast<std::int64_t>(std::time(nullptr));
        std::size_t accepted = 0;
        for (int i = 0; i < n; ++i) {
            const platform::UdpReceiver::Datagram& datagram = receiver.At(i);
            PlayerMessage& message = (*pBatch)[accepted];
            message.nTime = now;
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
