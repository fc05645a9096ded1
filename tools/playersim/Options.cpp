/*
 * Reads playersim's command line into an Options. Flags without a value set a field at once; every
 * other option takes the next argument, and, apart from the four text options, that argument must
 * be a whole number or decimal that is then range-checked. After the loop, the fields left unset
 * get their derived defaults, and TargetAddress later turns host and port into the IPv4 address to
 * send to. Every refusal goes through Fail, so the reason and the usage reach standard error and
 * the caller gets false.
 */
#include "tools/playersim/Options.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace playersim {

namespace {

constexpr const char* kUsage =
    "usage: playersim [--udp | --tcp] [--host ADDRESS] [--port N] [--players N] [--prefix NAME]\n"
    "                 [--first N] [--rate PER_SECOND] [--count N] [--duration SECONDS]\n"
    "                 [--contents NAME,NAME,...] [--mix BILLING,UPDATE,OTHER] [--time EPOCH]\n"
    "                 [--seed N] [--report]\n"
    "Sends player messages to a collection service and prints what it sent. --udp (default) sends\n"
    "syslog-style datagrams to port 514, --tcp opens one connection per player to port 35000 and sends\n"
    "framed 276-byte packets. --rate 0 sends as fast as possible. Without --count or --duration it sends\n"
    "1000 messages. Player names are PREFIX plus a four-digit number from --first (default PLAYER0001).\n";

// Always returns false, so a caller can write `return Fail(...)`; with a null value only the
// reason is printed, without the ": " separator.
bool Fail(const char* what, const char* value) {
    std::fprintf(stderr, "playersim: %s%s%s\n%s", what, value ? ": " : "", value ? value : "", kUsage);
    return false;
}

// Only a text that strtod consumes entirely counts: "12abc" and "" are refused, while forms strtod
// accepts pass, so "--count 1e3" is 1000.
bool ToNumber(const char* text, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0';
}

// Empty pieces are dropped, so "a,,b" gives two names and "," gives none.
std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ',');) {
        if (!part.empty())
            parts.push_back(part);
    }
    return parts;
}

}  // namespace

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--udp") {
            options.transport = Transport::Udp;
            continue;
        }
        if (arg == "--tcp") {
            options.transport = Transport::Tcp;
            continue;
        }
        if (arg == "--report") {
            options.report = true;
            continue;
        }
        // Exits the process with status 0 straight from parsing; nothing after this runs.
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        }
        // Every option not handled above needs a value, so an unknown flag at the very end is
        // reported as a missing value.
        if (i + 1 >= argc)
            return Fail("missing value or unknown option", argv[i]);
        const char* value = argv[++i];
        double number = 0;
        // Worked out for every value but consulted only by the numeric options below, so a host
        // such as "10.0" is simply kept as text.
        bool numeric = ToNumber(value, number);
        if (arg == "--host") {
            options.host = value;
        } else if (arg == "--prefix") {
            options.prefix = value;
        } else if (arg == "--contents") {
            options.contents = Split(value);
        } else if (arg == "--mix") {
            auto parts = Split(value);
            // Empty pieces were dropped by Split, so "60,,40" has two parts and is refused here.
            if (parts.size() != 3)
                return Fail("--mix needs three shares", value);
            // atoi reads a non-number as 0, so "x,y,z" gives three zero shares and is refused by
            // the sum check.
            options.mixBilling = std::atoi(parts[0].c_str());
            options.mixUpdate = std::atoi(parts[1].c_str());
            options.mixOther = std::atoi(parts[2].c_str());
            if (options.mixBilling < 0 || options.mixUpdate < 0 || options.mixOther < 0 ||
                options.mixBilling + options.mixUpdate + options.mixOther == 0)
                return Fail("bad --mix", value);
        } else if (!numeric) {
            return Fail("not a number or unknown option", (arg + " " + value).c_str());
        } else if (arg == "--port") {
            // The cast drops the fraction, so "--port 80.9" means port 80.
            options.port = static_cast<int>(number);
            if (options.port < 1 || options.port > 65535)
                return Fail("bad --port", value);
        } else if (arg == "--players") {
            options.players = static_cast<int>(number);
            if (options.players < 1 || options.players > 60000)
                return Fail("bad --players", value);
        } else if (arg == "--first") {
            options.firstPlayer = static_cast<int>(number);
        } else if (arg == "--rate") {
            options.rate = number;
            if (number < 0)
                return Fail("bad --rate", value);
        } else if (arg == "--count") {
            options.count = static_cast<std::int64_t>(number);
            if (options.count < 0)
                return Fail("bad --count", value);
        } else if (arg == "--duration") {
            options.duration = number;
            if (number < 0)
                return Fail("bad --duration", value);
        } else if (arg == "--time") {
            options.time = static_cast<std::int64_t>(number);
        } else if (arg == "--seed") {
            options.seed = static_cast<std::uint32_t>(number);
        } else {
            // i already points at the value, so argv[i - 1] is the unknown option itself.
            return Fail("unknown option", argv[i - 1]);
        }
    }
    // --port 0 is refused above, so 0 here can only mean no --port was given.
    if (options.port == 0)
        options.port = options.transport == Transport::Udp ? 514 : 35000;
    // With neither bound given the run sends 1000 messages; with only --duration, count stays -1
    // and time alone ends the run.
    if (options.count < 0 && options.duration < 0)
        options.count = 1000;
    // "--rate 0 --duration 5" is refused, since pacing by time alone would never let a message
    // wait; the defaulted count of 1000 above satisfies this.
    if (options.rate == 0 && options.count < 0)
        return Fail("--rate 0 needs --count", nullptr);
    // Also taken when --contents listed only empty names, such as ","; AddSent later keeps just
    // the file names spot01.mpg to spot08.mpg.
    if (options.contents.empty()) {
        for (int i = 1; i <= 8; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "/media/ads/spot%02d.mpg", i);
            options.contents.push_back(name);
        }
    }
    return true;
}

// inet_pton with AF_INET accepts only dotted numbers, so a host name such as "localhost" is
// refused; the port is stored in network byte order.
bool TargetAddress(const Options& options, sockaddr_in& to) {
    to = sockaddr_in{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(options.port));
    if (::inet_pton(AF_INET, options.host.c_str(), &to.sin_addr) != 1) {
        std::fprintf(stderr, "playersim: not an IPv4 address: %s\n", options.host.c_str());
        return false;
    }
    return true;
}

}  // namespace playersim
