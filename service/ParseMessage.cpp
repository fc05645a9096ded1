/*
 * Splits a player message text into the player name between the first "[" and the first "]" and
 * the body after the next blank, filling a PlayerMessage. The name is checked before anything is
 * copied, so that it can serve as a file name.
 */
#include <cstring>

#include "service/PlayerMessage.h"

namespace VexNamespace {

namespace {

bool IsUsablePlayerName(const char* name, std::size_t length) {
    // The name and its terminating zero must fit szPlayer: 31 characters pass, and 32 fail rather
    // than being cut.
    if (length >= sizeof PlayerMessage::szPlayer)
        return false;
    for (std::size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        // Refuses a path separator and every control character, including DEL, in the file name.
        if (c == '/' || c < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

}  // namespace

bool ParseMessage(const char* text, std::size_t length, bool dropLineEnd, PlayerMessage& message) {
    if (!text)
        return false;
    // The text ends at its first zero byte within length, and the searches below stop there too.
    length = ::strnlen(text, length);
    const char* end = text + length;
    const char* open = static_cast<const char*>(std::memchr(text, '[', length));
    const char* close = static_cast<const char*>(std::memchr(text, ']', length));
    // Both brackets are the first of their kind, so "a]b[c]" fails because its first "]" lies
    // before the "[".
    if (!open || !close || close < open)
        return false;

    std::size_t nameLength = static_cast<std::size_t>(close - open - 1);
    if (nameLength == 0 || !IsUsablePlayerName(open + 1, nameLength))
        return false;

    // The blank is looked for from the "]" on, so a blank inside the name does not end it: "[Ann
    // Lee]x hi" gives the name "Ann Lee" and the body "hi".
    const char* blank =
        static_cast<const char*>(std::memchr(close, ' ', static_cast<std::size_t>(end - close)));
    if (!blank)
        return false;

    std::memcpy(message.szPlayer, open + 1, nameLength);
    message.szPlayer[nameLength] = '\0';

    const char* body = blank + 1;
    std::size_t bodyLength = static_cast<std::size_t>(end - body);
    // LF is checked before CR, so "x\r\n" loses both and "x\r" loses its CR, while "x\n\n" loses
    // only one LF.
    if (dropLineEnd && bodyLength > 0 && body[bodyLength - 1] == '\n')
        --bodyLength;
    if (dropLineEnd && bodyLength > 0 && body[bodyLength - 1] == '\r')
        --bodyLength;
    // Leaves room for the terminator in the 512-byte szBody.
    if (bodyLength > sizeof message.szBody - 1)
        bodyLength = sizeof message.szBody - 1;
    // A line break inside the body would start a line of its own in the player's files: forged records.
    for (std::size_t i = 0; i < bodyLength; ++i) {
        char c = body[i];
        message.szBody[i] = c == '\r' || c == '\n' ? ' ' : c;
    }
    message.szBody[bodyLength] = '\0';
    return true;
}

}  // namespace VexNamespace
