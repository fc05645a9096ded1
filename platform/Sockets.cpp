/*
 * Wraps the socket, resolver and process-limit calls the service uses, and reports each failure as
 * a Winsock number through LastSocketError. IPv4 addresses cross the interface in network byte
 * order, as sockaddr_in keeps them, while SocketAddress::nPort goes through htons and ntohs, so it
 * is in host order. Each socket made here is non-blocking and close-on-exec from the moment it
 * exists.
 */
#include "platform/Sockets.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/SocketError.h"

namespace platform {

// CloseSocket, ShutdownSocket and GetConnectTime live in CompletionPort.cpp, beside the port state they
// must consult.

int CreateSocket(int family, int type, int protocol, int& error) {
    // The flags are ORed into the type, so no separate fcntl step leaves a moment in which the
    // socket blocks or would be inherited by a child process.
    int socket = ::socket(family, type | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
    error = socket < 0 ? LastSocketError() : 0;
    return socket < 0 ? kInvalidSocket : socket;
}

int GetSocketKind(int socket, int& family, int& type, int& protocol) {
    // size is reset before each getsockopt, because each call overwrites it with the length it
    // stored.
    socklen_t size = sizeof(int);
    if (::getsockopt(socket, SOL_SOCKET, SO_DOMAIN, &family, &size) < 0)
        return LastSocketError();
    size = sizeof(int);
    if (::getsockopt(socket, SOL_SOCKET, SO_TYPE, &type, &size) < 0)
        return LastSocketError();
    size = sizeof(int);
    if (::getsockopt(socket, SOL_SOCKET, SO_PROTOCOL, &protocol, &size) < 0)
        return LastSocketError();
    return 0;
}

int BindSocket(int socket, const SocketAddress& address) {
    int on = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in name{};
    // The name is always built as AF_INET, whatever family the socket has.
    name.sin_family = AF_INET;
    name.sin_addr.s_addr = address.nAddress;
    name.sin_port = htons(address.nPort);
    return ::bind(socket, reinterpret_cast<sockaddr*>(&name), sizeof name) == 0 ? 0 : LastSocketError();
}

int ListenSocket(int socket, int backlog) {
    return ::listen(socket, backlog) == 0 ? 0 : LastSocketError();
}

int GetLocalAddress(int socket, SocketAddress& address) {
    sockaddr_in name{};
    socklen_t size = sizeof name;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&name), &size) < 0)
        return LastSocketError();
    address = SocketAddress{name.sin_addr.s_addr, ntohs(name.sin_port)};
    return 0;
}

bool ParseIPv4(const char* text, std::uint32_t& address) {
    in_addr parsed{};
    if (!text || ::inet_pton(AF_INET, text, &parsed) != 1)
        return false;
    address = parsed.s_addr;
    return true;
}

std::string FormatIPv4(std::uint32_t address) {
    char text[INET_ADDRSTRLEN] = {};
    in_addr value{};
    value.s_addr = address;
    ::inet_ntop(AF_INET, &value, text, sizeof text);
    return text;
}

int GetLocalHostName(std::string& name) {
    // The last byte is left out of the call and stays 0, so the name ends with a 0 even when
    // gethostname truncates it without one.
    char buffer[HOST_NAME_MAX + 1] = {};
    if (::gethostname(buffer, sizeof buffer - 1) < 0)
        return LastSocketError();
    name = buffer;
    return 0;
}

int ResolveHostIPv4(const char* name, std::vector<std::uint32_t>& addresses) {
    addresses.clear();
    if (!name)
        return kWsaBadAddress;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* pResult = nullptr;
    // Any resolver failure, not only an unknown name, is reported as kWsaHostNotFound.
    if (::getaddrinfo(name, nullptr, &hints, &pResult) != 0)
        return kWsaHostNotFound;
    for (addrinfo* p = pResult; p; p = p->ai_next) {
        // The cast holds because the hints asked for AF_INET only.
        std::uint32_t address = reinterpret_cast<sockaddr_in*>(p->ai_addr)->sin_addr.s_addr;
        // Repeated addresses are dropped by a linear scan that keeps first-seen order; for
        // example, results A, B, A give {A, B}.
        bool seen = false;
        for (std::uint32_t known : addresses)
            seen = seen || known == address;
        if (!seen)
            addresses.push_back(address);
    }
    ::freeaddrinfo(pResult);
    return addresses.empty() ? kWsaHostNotFound : 0;
}

bool IsTcpAvailable() {
    int error = 0;
    int socket = CreateSocket(AF_INET, SOCK_STREAM, IPPROTO_TCP, error);
    if (socket == kInvalidSocket)
        return false;
    ::close(socket);
    return true;
}

void RaiseDescriptorLimit() {
    rlimit limit{};
    // Raises the limit only when it is below the hard limit; a failing setrlimit is ignored and
    // the old limit stays.
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

int ProcessorCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // The affinity mask counts only the CPUs this process may run on, for example 4 under taskset
    // on a 16-core host; the online count is the fallback and 1 the floor.
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        int count = CPU_COUNT(&set);
        if (count > 0)
            return count;
    }
    long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

}  // namespace platform
