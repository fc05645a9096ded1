// Internal: cutting whole SMTP replies (RFC 5321, 4.2) out of the bytes received so far.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

/// A reply may be at most this long, lines and line ends included.
inline constexpr std::size_t kMaxReplyBytes = 64 * 1024;

enum class ReplyScan {
    Complete,    // `code` and `text` hold the reply; its bytes are gone from `received`
    Incomplete,  // no last line yet: receive more
    Malformed,   // a line without three digits and " " or "-", codes that differ, or over kMaxReplyBytes
};

/// Looks for one whole reply at the start of `received`: lines ended by CR LF (a bare LF is taken too),
/// each "NNN-text" but the last "NNN text" or "NNN". `text` gets the lines without their ends, joined by
/// "\n". Bytes after the reply stay in `received` for the next one.
ReplyScan ScanReply(std::string& received, int& code, std::string& text);
