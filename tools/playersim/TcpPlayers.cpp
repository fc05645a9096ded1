/*
 * Sends playersim's traffic over one non-blocking TCP connection per player, all watched by a
 * single edge-triggered epoll set. The main loop opens connections at most 64 at a time, asks a
 * Pacer how many messages are due, appends each as a framed packet to its player's queue in
 * round-robin order and writes it at once when that connection is open; handle then waits for
 * socket events. Once pacing ends, the run goes on until every player has connected or failed,
 * then half-closes each emptied connection and waits up to ten seconds for the service to close.
 * The totals are printed, and any failed connection makes the result 1.
 */
#include "tools/playersim/TcpPlayers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include "tools/playersim/Pacer.h"

namespace playersim {

namespace {

// Checked only when --rate is 0: a connection holding this many unwritten bytes gets no new packet
// until it drains.
constexpr std::size_t kMaxQueuedBytes = 64 * 1024;  // per connection, when sending as fast as possible
constexpr int kConnectingAtOnce = 64;               // the service's accept backlog is small
// Seconds since the run's Pacer started, not since each connect, so players that are still
// connecting 30 s into the run fail.
constexpr double kConnectTimeout = 30.0;
constexpr double kCloseTimeout = 10.0;

// Low byte first whatever the host's byte order: 276 becomes 0x14, 0x01, 0x00, 0x00.
void PutLe32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// One per player, at the player's index; that index is also the epoll data, which is how events
// find their connection.
struct Connection {
    int fd = -1;
    // Idle: no socket yet. Connecting: connect is pending. Closing: the write side is shut and the
    // service's close is awaited.
    enum State { Idle, Connecting, Open, Closing, Done, Failed } state = Idle;
    std::string out;       // framed bytes not yet written
    std::size_t sent = 0;  // of out
    // Whole packets dropped from the queue when the connection failed.
    std::int64_t unsent = 0;
};

// Writes what the connection has queued; false when the connection failed.
bool Pump(Connection& c) {
    while (c.sent < c.out.size()) {
        ssize_t n = ::send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
        if (n > 0) {
            c.sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return true;
        } else {
            return false;
        }
    }
    c.out.clear();
    c.sent = 0;
    return true;
}

// Reads and discards what the service sends (keep-alive packets); false once it closed or failed.
bool DrainInput(Connection& c) {
    char buffer[4096];
    for (;;) {
        ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
        if (n > 0)
            continue;
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

}  // namespace

// Appends one packet of 284 bytes: two 4-byte header words, then the 276 bytes the size word
// announces (12-byte marker, 4 reserved, 4 time, 256 text).
void AppendTallyPacket(std::string& out, std::int64_t time, const std::string& text) {
    PutLe32(out, 0);    // FN_MSGID_UserData
    PutLe32(out, 276);  // data size
    // The eleven letters plus the terminating NUL fill the 12 bytes.
    static const char kMarker[12] = "tallymarker";
    out.append(kMarker, sizeof kMarker);
    PutLe32(out, 0);  // reserved
    // The time is written as a 32-bit value; a larger time keeps only its low 32 bits.
    PutLe32(out, static_cast<std::uint32_t>(static_cast<std::int32_t>(time)));
    // At most 255 bytes of text are kept, so the 256-byte field always ends with at least one NUL.
    std::string field = text.substr(0, 255);
    field.resize(256, '\0');
    out += field;
}

int RunTcp(const Options& options, Traffic& traffic) {
    sockaddr_in to;
    if (!TargetAddress(options, to))
        return 1;
    int poller = ::epoll_create1(EPOLL_CLOEXEC);
    std::vector<Connection> connections(static_cast<std::size_t>(traffic.Players()));
    std::vector<epoll_event> events(256);

    // Prints the reason only on the first failure; queued whole packets are counted as unsent (a
    // partly written packet is not), and the socket is closed.
    auto fail = [&](Connection& c, const char* why) {
        if (c.state != Connection::Failed) {
            std::fprintf(stderr, "playersim: connection of %s failed (%s)\n",
                         traffic.PlayerName(static_cast<int>(&c - connections.data())).c_str(), why);
        }
        c.state = Connection::Failed;
        c.unsent += static_cast<std::int64_t>((c.out.size() - c.sent) / kTallyPacketBytes);
        c.out.clear();
        c.sent = 0;
        if (c.fd >= 0)
            ::close(c.fd);
        c.fd = -1;
    };
    auto handle = [&](int timeoutMs) {
        int n = ::epoll_wait(poller, events.data(), static_cast<int>(events.size()), timeoutMs);
        for (int i = 0; i < n; ++i) {
            Connection& c = connections[events[i].data.u32];
            // A connection that failed earlier in the same batch of events has no socket any more.
            if (c.fd < 0)
                continue;
            // A pending connect is reported as writability or an error; SO_ERROR tells which.
            if (c.state == Connection::Connecting && (events[i].events & (EPOLLOUT | EPOLLERR | EPOLLHUP))) {
                int error = 0;
                socklen_t size = sizeof error;
                ::getsockopt(c.fd, SOL_SOCKET, SO_ERROR, &error, &size);
                if (error != 0) {
                    fail(c, std::strerror(error));
                    continue;
                }
                c.state = Connection::Open;
                // Writes the packets that queued up while the connection was pending.
                if (!Pump(c)) {
                    fail(c, std::strerror(errno));
                    continue;
                }
            }
            if ((events[i].events & EPOLLIN) && !DrainInput(c)) {
                // In Closing, the service closing its end is the expected finish; in any other
                // state it is a failure.
                if (c.state == Connection::Closing) {
                    ::close(c.fd);
                    c.fd = -1;
                    c.state = Connection::Done;
                } else {
                    fail(c, "closed by the service");
                }
                continue;
            }
            if ((events[i].events & EPOLLOUT) && !Pump(c))
                fail(c, std::strerror(errno));
        }
    };

    // Players connect a few at a time (the service's accept backlog is small) while the run goes on: a
    // player's messages wait in its queue until its connection is open. The service completes an accept
    // only once the client has sent something, so a player must not sit connected and silent.
    Pacer pacer(options);
    pacer.Start();
    std::size_t next = 0;
    bool settled = false;  // every connection is open or failed
    // Opens sockets for the players in order until 64 connects are pending; the pending ones are
    // counted afresh on each call.
    auto connectMore = [&] {
        if (settled)
            return;
        int connecting = 0;
        for (const Connection& c : connections)
            connecting += c.state == Connection::Connecting;
        while (next < connections.size() && connecting < kConnectingAtOnce) {
            Connection& c = connections[next];
            c.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            int one = 1;
            ::setsockopt(c.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            epoll_event event{};
            // Edge-triggered, which is why Pump and DrainInput both loop until EAGAIN.
            event.events = EPOLLIN | EPOLLOUT | EPOLLET;
            event.data.u32 = static_cast<std::uint32_t>(next);
            ::epoll_ctl(poller, EPOLL_CTL_ADD, c.fd, &event);
            c.state = Connection::Connecting;
            // A non-blocking connect normally reports EINPROGRESS; its outcome arrives later in
            // handle.
            if (::connect(c.fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS)
                fail(c, std::strerror(errno));
            else
                ++connecting;
            ++next;
        }
        if (pacer.Elapsed() > kConnectTimeout) {
            for (Connection& c : connections) {
                if (c.state == Connection::Connecting)
                    fail(c, "connect timed out");
            }
        }
        settled = next == connections.size() && connecting == 0;
    };

    std::int64_t made = 0;
    std::int64_t skipped = 0;  // messages of players whose connection failed
    // With a batch of one message per player, each pass gives every player at most one packet.
    const std::int64_t batch = std::max<std::int64_t>(1, traffic.Players());
    while (true) {
        connectMore();
        std::int64_t due = pacer.Due(made, batch);
        if (due == 0 && pacer.Finished(made))
            break;
        for (std::int64_t i = 0; i < due; ++i, ++made) {
            // Round-robin by message number: with 2 players, message 5 goes to player 1.
            int player = static_cast<int>(made % traffic.Players());
            Connection& c = connections[static_cast<std::size_t>(player)];
            // Still counted in `made`, so --count keeps its meaning after a failure; `skipped`
            // records the loss.
            if (c.state == Connection::Failed) {
                ++skipped;
                continue;
            }
            if (options.rate <= 0 && c.out.size() - c.sent >= kMaxQueuedBytes)
                break;  // let it drain first
            std::int64_t time =
                options.time >= 0 ? options.time : static_cast<std::int64_t>(std::time(nullptr));
            AppendTallyPacket(c.out, time, "[" + traffic.PlayerName(player) + "] " + traffic.NextBody(made));
            // Idle and Connecting players only queue; their packets are written once the
            // connection opens.
            if (c.state == Connection::Open && !Pump(c))
                fail(c, std::strerror(errno));
        }
        int wait = pacer.WaitMicroseconds(made);
        // At --rate 0 with messages due, events are polled without blocking; otherwise the wait is
        // at least 1 ms, and WaitMicroseconds' 10 ms cap becomes 10 ms here.
        handle(due > 0 && options.rate <= 0 ? 0 : std::max(1, wait / 1000));
    }
    // Players still connecting get their turn to connect and send what waits for them.
    while (next < connections.size() ||
           std::any_of(connections.begin(), connections.end(), [](const Connection& c) {
               return c.state == Connection::Connecting || c.state == Connection::Idle;
           })) {
        connectMore();
        handle(10);
    }
    // Taken before the closing phase, so the printed time covers connecting and sending only.
    double seconds = pacer.Elapsed();

    // Send what is still queued, then half-close and wait until the service has read and closed its end:
    // closing at once could reset the connection while the service still reads.
    Pacer closing(options);
    closing.Start();
    for (;;) {
        bool busy = false;
        for (Connection& c : connections) {
            // Only an emptied queue is half-closed; a connection still holding data waits for
            // EPOLLOUT to drain it first.
            if (c.state == Connection::Open && c.out.empty()) {
                ::shutdown(c.fd, SHUT_WR);
                c.state = Connection::Closing;
            }
            busy = busy || c.state == Connection::Open || c.state == Connection::Closing;
        }
        if (!busy)
            break;
        // When time runs out, connections still holding data fail and count their packets as
        // unsent, and those awaiting the service's close are closed anyway.
        if (closing.Elapsed() > kCloseTimeout) {
            for (Connection& c : connections) {
                if (c.state == Connection::Open)
                    fail(c, "could not send everything in time");
                if (c.state == Connection::Closing) {
                    ::close(c.fd);
                    c.fd = -1;
                    c.state = Connection::Done;
                }
            }
            break;
        }
        handle(10);
    }
    ::close(poller);

    // Skipped messages plus the packets dropped from failed connections' queues.
    std::int64_t unsent = skipped;
    int failed = 0;
    for (const Connection& c : connections) {
        unsent += c.unsent;
        failed += c.state == Connection::Failed;
    }
    traffic.Print(stdout, "tcp", options.host + ":" + std::to_string(options.port), seconds, options.report);
    if (failed > 0) {
        // Printed to standard output after the traffic sums, and the run then reports failure with
        // 1.
        std::printf("playersim: %d of %d connections failed, %lld messages not sent\n", failed,
                    traffic.Players(), static_cast<long long>(unsent));
        return 1;
    }
    return 0;
}

}  // namespace playersim
