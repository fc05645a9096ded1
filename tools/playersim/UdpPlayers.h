// Internal: playersim over UDP.
#pragma once

#include "tools/playersim/Options.h"
#include "tools/playersim/Traffic.h"

namespace playersim {

/// Sends the run as syslog-style datagrams "<134>Mmm dd hh:mm:ss playersim [PLAYER] body\n" from one
/// socket. Returns the exit code: 0 when everything was handed to the network, 1 on a socket failure.
int RunUdp(const Options& options, Traffic& traffic);

}  // namespace playersim
