// Public: the machine's host name and IPv4 addresses.
#pragma once

#include <string>
#include <vector>

namespace platform {

/// The machine's host name; empty if it cannot be read.
std::string HostName();

/// Dotted IPv4 texts that `name` resolves to, in the resolver's order; empty if it does not resolve.
std::vector<std::string> ResolveIPv4(const std::string& name);

/// Dotted IPv4 texts of the machine's interfaces that are up, in the system's order.
std::vector<std::string> InterfaceIPv4Addresses();

/// True for a dotted IPv4 text of 127.0.0.0/8.
bool IsLoopbackIPv4(const std::string& address);

/// True for a dotted IPv4 text in the form inet_pton accepts ("a.b.c.d").
bool IsDottedIPv4(const std::string& address);

}  // namespace platform
