/*
 * Receives UDP datagrams in batches of up to kBatch with one recvmmsg call, into one heap block
 * cut into kBatch slots of kDatagramBytes + 1 bytes, the extra byte holding the closing 0. Receive
 * fills m_Datagrams from those slots, so each Datagram points into memory that the next Receive
 * overwrites. Stop sets an atomic flag and signals m_Stop, whose descriptor Receive polls beside
 * the socket. After that, Receive keeps draining what is queued until the socket is empty or the
 * two-second deadline has passed, and then returns 0.
 */
#include "platform/UdpReceiver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace platform {

namespace {

constexpr std::int64_t kDrainMs = 2000;

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// For example, 64 slots of 2049 bytes make 131136 bytes in one allocation.
UdpReceiver::UdpReceiver() : m_pBuffers(new char[kBatch * (kDatagramBytes + 1)]) {}

UdpReceiver::~UdpReceiver() {
    if (m_nFd >= 0)
        ::close(m_nFd);
}

int UdpReceiver::Open(std::uint16_t port, int bufferBytes) {
    return Open("0.0.0.0", port, bufferBytes);
}

int UdpReceiver::Open(const char* address, std::uint16_t port, int bufferBytes) {
    in_addr bound{};
    // The address is checked before the old socket is closed, so a bad address leaves an open
    // receiver as it was.
    if (!address || ::inet_pton(AF_INET, address, &bound) != 1)
        return EINVAL;
    if (m_nFd >= 0)
        ::close(m_nFd);
    // The socket itself stays blocking; each read passes MSG_DONTWAIT instead.
    m_nFd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_nFd < 0)
        return errno;
    // SO_RCVBUFFORCE passes net.core.rmem_max for a privileged process; otherwise take what rmem_max allows.
    if (::setsockopt(m_nFd, SOL_SOCKET, SO_RCVBUFFORCE, &bufferBytes, sizeof bufferBytes) != 0)
        ::setsockopt(m_nFd, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof bufferBytes);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr = bound;
    local.sin_port = htons(port);
    if (::bind(m_nFd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        // errno is saved before close, which may change it.
        int error = errno;
        ::close(m_nFd);
        m_nFd = -1;
        return error;
    }
    return 0;
}

std::uint16_t UdpReceiver::Port() const {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    if (m_nFd < 0 || ::getsockname(m_nFd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return 0;
    return ntohs(address.sin_port);
}

int UdpReceiver::BufferBytes() const {
    int bytes = 0;
    socklen_t size = sizeof bytes;
    if (m_nFd < 0 || ::getsockopt(m_nFd, SOL_SOCKET, SO_RCVBUF, &bytes, &size) != 0)
        return 0;
    return bytes;
}

void UdpReceiver::Stop() {
    m_bStopped.store(true);
    // Either signal ends the waiting: the flag is checked between reads, and the event's
    // descriptor wakes a poll already under way.
    m_Stop.Set();
}

int UdpReceiver::Receive(int timeoutMs) {
    if (m_nFd < 0) {
        errno = EBADF;
        return -1;
    }
    // The headers are rebuilt on every call because recvmmsg writes msg_namelen and msg_len back
    // into them.
    mmsghdr headers[kBatch];
    iovec vectors[kBatch];
    sockaddr_in sources[kBatch];
    for (int i = 0; i < kBatch; ++i) {
        vectors[i].iov_base = m_pBuffers.get() + i * (kDatagramBytes + 1);
        vectors[i].iov_len = kDatagramBytes;
        std::memset(&headers[i], 0, sizeof headers[i]);
        headers[i].msg_hdr.msg_iov = &vectors[i];
        headers[i].msg_hdr.msg_iovlen = 1;
        headers[i].msg_hdr.msg_name = &sources[i];
        headers[i].msg_hdr.msg_namelen = sizeof sources[i];
    }
    for (;;) {
        // MSG_DONTWAIT takes only what is already queued; the waiting happens in poll below, where
        // the stop event can wake the thread too.
        int n = ::recvmmsg(m_nFd, headers, kBatch, MSG_DONTWAIT, nullptr);
        if (n > 0) {
            for (int i = 0; i < n; ++i) {
                Datagram& d = m_Datagrams[i];
                char* text = static_cast<char*>(vectors[i].iov_base);
                // Clamped to the slot size, so text[d.nLength] stays within the slot's extra byte.
                d.nLength = headers[i].msg_len < kDatagramBytes ? headers[i].msg_len : kDatagramBytes;
                text[d.nLength] = '\0';
                d.pText = text;
                // The source is converted to text only when it differs from the last one; for
                // example, 64 datagrams from one sender cost one inet_ntop.
                if (sources[i].sin_addr.s_addr != m_nLastFrom) {
                    m_nLastFrom = sources[i].sin_addr.s_addr;
                    ::inet_ntop(AF_INET, &sources[i].sin_addr, m_szLastFrom, sizeof m_szLastFrom);
                }
                std::memcpy(d.szFrom, m_szLastFrom, sizeof d.szFrom);
                d.nFromPort = ntohs(sources[i].sin_port);
            }
            // The deadline starts with the first batch read after the stop is seen, not with Stop
            // itself.
            if (m_bStopped.load() && m_nDrainDeadline == 0)
                m_nDrainDeadline = NowMs() + kDrainMs;
            // A batch read after the deadline is dropped, and 0 is returned.
            if (m_nDrainDeadline != 0 && NowMs() > m_nDrainDeadline)
                return 0;
            return n;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return -1;
        // After Stop, an empty socket ends the drain at once, without waiting for the deadline.
        if (m_bStopped.load())
            return 0;
        pollfd fds[2] = {{m_nFd, POLLIN, 0}, {m_Stop.Descriptor(), POLLIN, 0}};
        int ready = ::poll(fds, 2, timeoutMs);
        // EINTR from poll just loops back to another read.
        if (ready < 0 && errno != EINTR)
            return -1;
        // Only a poll timeout reports EAGAIN; with timeoutMs at -1, poll never times out.
        if (ready == 0) {
            errno = EAGAIN;
            return -1;
        }
    }
}

}  // namespace platform
