// Public: the blocking datagram receiver of the service's UDP intake.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/Event.h"

namespace platform {

/// A UDP socket bound to one port (on all local IPv4 addresses, or one) that hands out datagrams in batches
/// (recvmmsg). One thread receives; Stop() may be called from any other thread.
class UdpReceiver {
  public:
    /// Bytes kept of one datagram; a longer one is cut to this length.
    static constexpr std::size_t kDatagramBytes = 2048;
    /// Datagrams taken from the socket per Receive().
    static constexpr int kBatch = 64;

    struct Datagram {
        const char* pText;        // kDatagramBytes + 1 bytes of room; pText[nLength] is always 0
        std::size_t nLength;      // bytes received (at most kDatagramBytes)
        char szFrom[16];          // source address, dotted
        std::uint16_t nFromPort;  // source port
    };

    UdpReceiver();
    ~UdpReceiver();
    UdpReceiver(const UdpReceiver&) = delete;
    UdpReceiver& operator=(const UdpReceiver&) = delete;

    /// Binds 0.0.0.0:`port` and asks for a receive buffer of `bufferBytes` (beyond the system's limit
    /// when the process may, else up to it). Returns 0 or the errno of the failed step.
    int Open(std::uint16_t port, int bufferBytes);
    /// The same on the dotted IPv4 `address` only (EINVAL if it is no such address).
    int Open(const char* address, std::uint16_t port, int bufferBytes);
    /// The port actually bound (useful after Open(0, ...)).
    std::uint16_t Port() const;
    /// The receive buffer size the kernel granted, in bytes.
    int BufferBytes() const;

    /// Blocks until datagrams are queued and returns how many were taken (1..kBatch), readable through
    /// At() until the next call. After Stop() it keeps returning what is still queued, for at most two
    /// seconds, and then 0. -1 on a socket failure (errno kept), and -1 with errno EAGAIN when
    /// `timeoutMs` (not negative) passed with nothing queued.
    int Receive(int timeoutMs = -1);
    const Datagram& At(int index) const { return m_Datagrams[index]; }

    /// Ends the receiving: a blocked Receive() wakes up and drains what is queued.
    void Stop();
    bool IsStopped() const { return m_bStopped.load(); }

  private:
    int m_nFd = -1;
    Event m_Stop;
    std::atomic<bool> m_bStopped{false};
    std::int64_t m_nDrainDeadline = 0;  // steady-clock milliseconds, set when the stop is first seen
    std::unique_ptr<char[]> m_pBuffers;
    Datagram m_Datagrams[kBatch];
    // The latest source converted to text: a player sends many datagrams in a row.
    std::uint32_t m_nLastFrom = 0;
    char m_szLastFrom[16] = "0.0.0.0";
};

}  // namespace platform
