/*
 * Sends the run as UDP datagrams over one connected socket, paced in batches. RunUdp asks the
 * Pacer how many messages are due, sleeps when none are and stops once the pacer reports the run
 * finished. Each due batch gets one shared syslog-style time prefix and goes out with sendmmsg,
 * resumed after partial sends and short transient errors. Message numbers run on from `made`, so
 * the Traffic bodies and player turns stay in order, and the tally is printed at the end.
 */
#include "tools/playersim/UdpPlayers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "tools/playersim/Pacer.h"

namespace playersim {

namespace {

constexpr int kBatch = 64;

std::string SyslogPrefix() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[64];
    // The day is space-padded to two columns, so day 5 prints as " 5", and the month name is
    // indexed by tm_mon, which runs from 0 to 11.
    std::snprintf(text, sizeof text, "<134>%s %2d %02d:%02d:%02d playersim ", kMonths[tm.tm_mon], tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

}  // namespace

int RunUdp(const Options& options, Traffic& traffic) {
    sockaddr_in to;
    if (!TargetAddress(options, to))
        return 1;
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // 4 << 20 requests a send buffer of 4194304 bytes.
    int sendBuffer = 4 << 20;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        std::fprintf(stderr, "playersim: cannot open a UDP socket to %s:%d: %s\n", options.host.c_str(),
                     options.port, std::strerror(errno));
        return 1;
    }

    Pacer pacer(options);
    pacer.Start();
    std::int64_t made = 0;
    int status = 0;
    std::vector<std::string> texts(kBatch);
    mmsghdr headers[kBatch];
    iovec vectors[kBatch];
    while (status == 0) {
        // The batch arrays hold kBatch entries and `due` bounds the index loop below, so the due
        // count must not exceed kBatch.
        std::int64_t due = pacer.Due(made, kBatch);
        if (due == 0) {
            if (pacer.Finished(made))
                break;
            std::this_thread::sleep_for(
                std::chrono::microseconds(std::max(50, pacer.WaitMicroseconds(made))));
            continue;
        }
        std::string prefix = SyslogPrefix();
        for (int i = 0; i < due; ++i) {
            std::int64_t sequence = made + i;
            const std::string& name = traffic.PlayerName(static_cast<int>(sequence % traffic.Players()));
            texts[i] = prefix + "[" + name + "] " + traffic.NextBody(sequence) + "\n";
            // The iovec points into texts[i], which stays unchanged until this batch is sent. The
            // zeroed header carries no address, so the connected target is used.
            vectors[i] = {texts[i].data(), texts[i].size()};
            std::memset(&headers[i], 0, sizeof headers[i]);
            headers[i].msg_hdr.msg_iov = &vectors[i];
            headers[i].msg_hdr.msg_iovlen = 1;
        }
        int at = 0;
        while (at < due) {
            int n = ::sendmmsg(fd, headers + at, static_cast<unsigned>(due - at), 0);
            if (n > 0) {
                at += n;
            } else if (n < 0 && (errno == EINTR || errno == ENOBUFS || errno == EAGAIN)) {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            } else if (n < 0 && errno == ECONNREFUSED) {
                // A port-unreachable notice for an earlier datagram (nobody listened then); this one is
                // not sent yet, so try again.
                continue;
            } else {
                std::fprintf(stderr, "playersim: send failed: %s\n", std::strerror(errno));
                status = 1;
                break;
            }
        }
        made += due;
    }
    double seconds = pacer.Elapsed();
    ::close(fd);
    traffic.Print(stdout, "udp", options.host + ":" + std::to_string(options.port), seconds, options.report);
    return status;
}

}  // namespace playersim
