// Internal: one player message as the intake hands it to the record writers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace VexNamespace {

/// A parsed message. Each intake path fills its own; nothing of it is shared between threads.
struct PlayerMessage {
    std::int64_t nTime = 0;   // seconds since 1970, shown in local time
    char szPlayer[32] = {};   // at most 31 characters
    char szAddress[16] = {};  // the sender's dotted IPv4 address
    char szBody[512] = {};    // at most 511 characters
};

/// Splits "<anything>[<player>]<anything> <body>" into player name and body. `text` holds at most `length`
/// bytes and ends earlier at its first zero byte. The player name is what lies between the first "[" and
/// the first "]"; the body is everything after the first blank behind that "]". With `dropLineEnd` (a UDP
/// text) one line end at its end (LF, CR LF or CR) is dropped, and nothing else. The body is then cut at
/// 511 characters, and every CR or LF left in it becomes a blank, so that one message is one line.
///
/// Fails, leaving the message's name and body undefined, for a text without "[", "]" or the blank, a "]"
/// before the "[", and a player name that could not be a player's file name: empty, 32 or more characters
/// (it would otherwise be cut into another player's name), or containing "/" or control characters.
bool ParseMessage(const char* text, std::size_t length, bool keepLastCharacter, PlayerMessage& message);

}  // namespace VexNamespace
