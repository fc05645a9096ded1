/*
 * Turns the system resolver's results and the interface list into dotted IPv4 texts, and checks
 * texts with inet_pton. Each lookup walks a linked list owned by the system, converts each IPv4
 * entry through Dotted and frees the list before returning. A failed system call gives an empty
 * vector, never an error.
 */
#include "platform/HostAddress.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

namespace platform {

namespace {

std::string Dotted(const in_addr& address) {
    // The buffer fits the longest dotted form plus its terminator and starts zeroed, so it is a
    // terminated text before inet_ntop writes to it.
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

}  // namespace

std::string HostName() {
    char name[256] = {};
    // Passing one byte less than the buffer keeps the last byte zero, so a truncated name still
    // ends in a terminator.
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

std::vector<std::string> ResolveIPv4(const std::string& name) {
    std::vector<std::string> addresses;
    if (name.empty())
        return addresses;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &list) != 0)
        return addresses;
    for (addrinfo* it = list; it; it = it->ai_next) {
        if (it->ai_family != AF_INET || !it->ai_addr)
            continue;
        std::string text = Dotted(reinterpret_cast<const sockaddr_in*>(it->ai_addr)->sin_addr);
        // Only the first occurrence of each address is kept, so the resolver's order survives.
        bool seen = false;
        for (const std::string& a : addresses)
            seen = seen || a == text;
        if (!seen)
            addresses.push_back(text);
    }
    ::freeaddrinfo(list);
    return addresses;
}

std::vector<std::string> InterfaceIPv4Addresses() {
    std::vector<std::string> addresses;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return addresses;
    for (ifaddrs* it = list; it; it = it->ifa_next) {
        // Entries without an address, of another family or on an interface that is down are
        // skipped; nothing is deduplicated, so an address on two interfaces appears twice.
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET || !(it->ifa_flags & IFF_UP))
            continue;
        addresses.push_back(Dotted(reinterpret_cast<const sockaddr_in*>(it->ifa_addr)->sin_addr));
    }
    ::freeifaddrs(list);
    return addresses;
}

bool IsDottedIPv4(const std::string& address) {
    in_addr parsed{};
    return ::inet_pton(AF_INET, address.c_str(), &parsed) == 1;
}

bool IsLoopbackIPv4(const std::string& address) {
    in_addr parsed{};
    if (::inet_pton(AF_INET, address.c_str(), &parsed) != 1)
        return false;
    return (ntohl(parsed.s_addr) >> 24) == 127;
}

}  // namespace platform
