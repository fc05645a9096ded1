// Public: the socket calls of the service (TCP over IPv4); every failure is a Winsock error number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Overlapped.h"

namespace platform {

inline constexpr int kInvalidSocket = -1;

/// A new non-blocking, close-on-exec socket, or kInvalidSocket with `error` set.
int CreateSocket(int family, int type, int protocol, int& error);

/// Reads the family, type and protocol of an existing socket; 0 or a Winsock error.
int GetSocketKind(int socket, int& family, int& type, int& protocol);

/// Binds to `address` (SO_REUSEADDR set first, so that a restarted service gets its port back at once).
int BindSocket(int socket, const SocketAddress& address);
int ListenSocket(int socket, int backlog);

/// The bound address of a socket (the port chosen by the system after binding port 0).
int GetLocalAddress(int socket, SocketAddress& address);

// The three calls below know the completion port: operations still pending on the socket complete
// with kWsaOperationAborted when it is closed, and a shutdown lets sends already posted go out first.

/// Closes the socket; every socket that was ever associated with a completion port must end here.
int CloseSocket(int socket);

/// Shuts the socket down in both directions: pending and later receives complete with 0 bytes at
/// once; the sending side is shut after the sends already posted have gone out.
int ShutdownSocket(int socket);

/// Whole seconds since the completion port accepted a connection onto this socket; 0 for a socket
/// that has no accepted connection.
int GetConnectTime(int socket, std::uint32_t& seconds);

/// Dotted IPv4 text to an address in network order; false for anything else (names, IPv6, junk).
bool ParseIPv4(const char* text, std::uint32_t& address);
std::string FormatIPv4(std::uint32_t address);

/// The local host name; 0 or a Winsock error.
int GetLocalHostName(std::string& name);

/// The IPv4 addresses a host name resolves to, in resolver order; 0 or kWsaHostNotFound.
int ResolveHostIPv4(const char* name, std::vector<std::uint32_t>& addresses);

/// Whether the system can make TCP sockets at all.
bool IsTcpAvailable();

/// Raises the soft limit of open descriptors to the hard limit, so that thousands of connections fit.
void RaiseDescriptorLimit();

/// Number of processors this process may run on (at least 1).
int ProcessorCount();

}  // namespace platform
