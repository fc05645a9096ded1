// Internal: the command line of playersim.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>
#include <vector>

namespace playersim {

enum class Transport { Udp, Tcp };

struct Options {
    Transport transport = Transport::Udp;
    std::string host = "127.0.0.1";
    int port = 0;  // 0: 514 for UDP, 35000 for TCP
    int players = 10;
    std::string prefix = "PLAYER";
    int firstPlayer = 1;
    double rate = 1000;       // messages per second over all players; 0 = as fast as possible
    std::int64_t count = -1;  // messages in all; -1: bounded by duration only
    double duration = -1;     // seconds; -1: bounded by count only
    std::vector<std::string> contents;
    int mixBilling = 60, mixUpdate = 10, mixOther = 30;  // shares of the three kinds of body
    std::int64_t time = -1;  // TCP packets' time (seconds since 1970); -1: the clock when sent
    std::uint32_t seed = 1;
    bool report = false;  // print the sums per content and the count per player
};

/// Parses argv; on a bad command line prints the reason and the usage to standard error and returns false.
bool ParseOptions(int argc, char** argv, Options& options);

/// The address and port to send to; on a host that is no IPv4 address prints the reason to standard
/// error and returns false.
bool TargetAddress(const Options& options, sockaddr_in& to);

}  // namespace playersim
