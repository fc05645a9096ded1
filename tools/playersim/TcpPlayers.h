// Internal: playersim over TCP.
#pragma once

#include <cstdint>
#include <string>

#include "tools/playersim/Options.h"
#include "tools/playersim/Traffic.h"

namespace playersim {

/// Bytes of one framed user packet: 8-byte header (flag 0, data size 276) and the 276 data bytes.
inline constexpr std::size_t kTallyPacketBytes = 8 + 276;

/// Appends one framed "tallymarker" packet: identifying string, 4 reserved bytes, `time` as signed 32-bit
/// little-endian seconds, then `text` zero-padded to 256 bytes (cut at 255 so it stays zero-terminated).
void AppendTallyPacket(std::string& out, std::int64_t time, const std::string& text);

/// Opens one connection per player, sends the run as framed packets "[PLAYER] body" and closes each
/// connection once the service has read everything. Returns the exit code: 0 when every message was
/// sent, 1 when a connection failed.
int RunTcp(const Options& options, Traffic& traffic);

}  // namespace playersim
