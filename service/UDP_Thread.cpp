#include <algorithm>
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

// Messages are handed to the writers in batches of up to kOfferAt, or once the oldest of them waited
// kOfferAfter: every hand-off wakes the writers' threads, and on a loaded machine each wake-up costs as
// much as writing several messages. A reader's flush request does not wait for them, as it never waited
// for datagrams still in the socket; the stop offers them before the writers' last write-out.
constexpr std::size_t kOfferAt = 512;
constexpr auto kOfferAfter = std::chrono::milliseconds(5);

/// After a receive that emptied the socket, the thread lets datagrams gather for a moment before it
/// receives again, rather than waking for every few of them: under a flood it then takes full batches.
/// The moment is short enough for a quarter of the receive buffer to hold what a million datagrams a
/// second bring meanwhile (a small datagram takes about a kilobyte of it), and at most half a millisecond.
/// An idle socket still blocks the thread: it gathers only after datagrams came.
std::chrono::microseconds GatheringFor(int bufferBytes) {
    constexpr long kBytesPerDatagram = 1024;  // kernel's bookkeeping included
    constexpr long kDatagramsPerMicrosecond = 1;
    long quarter = static_cast<long>(bufferBytes) / 4 / kBytesPerDatagram / kDatagramsPerMicrosecond;
    return std::chrono::microseconds(std::clamp(quarter, 0L, 500L));
}

/// Batches handed to the writers are used again once every feeder has let go of them, keeping their
/// memory: a fresh allocation for every hand-off costs more than parsing its messages.
class BatchPool {
  public:
    /// An empty batch that no other thread holds any more.
    std::shared_ptr<MessageBatch> Take() {
        for (auto& pBatch : m_Batches) {
            if (pBatch.use_count() == 1) {
                // The feeders' last reads happen before they drop their references (a release); this
                // fence makes them happen before the refill.
                std::atomic_thread_fence(std::memory_order_acquire);
                pBatch->clear();
                return pBatch;
            }
        }
        auto pBatch = std::make_shared<MessageBatch>();
        if (m_Batches.size() < kKept)
            m_Batches.push_back(pBatch);
        return pBatch;
    }

  private:
    // Enough for the batches queued at the feeders in a burst; more are made (and freed) when needed.
    static constexpr std::size_t kKept = 16;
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

    using Clock = std::chrono::steady_clock;
    const std::chrono::microseconds gathering = GatheringFor(receiver.BufferBytes());
    BatchPool batches;
    std::shared_ptr<MessageBatch> pBatch = batches.Take();  // accepted, not yet offered
    Clock::time_point offerBy{};                            // when pBatch is to be offered at the latest
    auto offer = [&] {
        if (pBatch->empty())
            return;
        pLogServer->OfferMessages(pBatch);
        pBatch = batches.Take();
    };
    for (;;) {
        int timeoutMs = -1;
        if (!pBatch->empty()) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(offerBy - Clock::now()).count();
            timeoutMs = static_cast<int>(std::max<decltype(left)>(left, 0));
        }
        int n = receiver.Receive(timeoutMs);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EAGAIN) {
                offer();  // nothing came meanwhile: the waiting messages go now
                continue;
            }
            if (receiver.IsStopped())
                break;
            TraceMessage("[UDP_Thread] Receive failed. errno=%d\r\n", errno);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        // The datagrams of one receive were queued together: one reading of the clock serves them all.
        const auto now = static_cast<std::int64_t>(std::time(nullptr));
        std::size_t accepted = pBatch->size();
        if (accepted == 0)
            offerBy = Clock::now() + kOfferAfter;
        pBatch->resize(accepted + static_cast<std::size_t>(n));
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
        pBatch->resize(accepted);
        if (accepted >= kOfferAt || (accepted > 0 && Clock::now() >= offerBy))
            offer();
        // A full receive leaves more queued: take it at once.
        if (n < platform::UdpReceiver::kBatch && gathering.count() > 0 && !receiver.IsStopped())
            std::this_thread::sleep_for(gathering);
    }
    offer();
    return 0;
}

}  // namespace VexNamespace
