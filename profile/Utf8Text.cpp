/*
 * Checks, scans and repairs UTF-8 byte strings. SequenceLength validates one encoded character
 * with its range and over-long tests. ToValidUtf8 pairs it with the word-wise ASCII scan to copy
 * valid stretches and put U+FFFD in place of each bad byte. CutAtCharBoundary and FirstChars cut
 * by bytes and by code points, and both treat continuation bytes as part of the character before
 * them.
 */
#include "profile/Utf8Text.h"

#include <cstdint>
#include <cstring>

namespace {

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Length of the well-formed sequence at the start of `text`, or 0 when it is not one (stray
// continuation byte, truncated or over-long form, surrogate, or beyond U+10FFFF).
std::size_t SequenceLength(std::string_view text) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    std::size_t length;
    char32_t code;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if (!IsContinuation(byte(i)))
            return 0;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    // The smallest code point each length may carry; C0 80 decodes to 0, below 0x80, so it is
    // refused as over-long.
    static const char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kMinimum[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

}  // namespace

std::size_t AsciiPrefixLength(std::string_view text) {
    std::size_t i = 0;
    for (std::uint64_t word; i + sizeof word <= text.size(); i += sizeof word) {
        std::memcpy(&word, text.data() + i, sizeof word);
        // A high bit in any of the eight bytes ends the word loop, and the byte loop then finds
        // the exact byte: with "abc\xC3..." the word at 0 breaks and the byte loop stops at 3.
        if (word & 0x8080808080808080u)
            break;
    }
    while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80)
        ++i;
    return i;
}

std::string_view CutAtCharBoundary(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes)
        return text;
    std::size_t cut = maxBytes;
    // Moves back while the byte at the cut is a continuation byte, so the cut lands before a lead
    // byte: "a" then a three-byte character with maxBytes 2 gives "a".
    while (cut > 0 && IsContinuation(static_cast<unsigned char>(text[cut])))
        --cut;
    return text.substr(0, cut);
}

std::string_view FirstChars(std::string_view text, std::size_t maxChars) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsContinuation(static_cast<unsigned char>(text[i])))
            continue;
        // Counts lead bytes; reaching lead number maxChars + 1 ends the view just before it.
        if (chars++ == maxChars)
            return text.substr(0, i);
    }
    return text;
}

std::string ToValidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Valid stretches are copied whole, at the next invalid byte or at the end.
    std::size_t copied = 0;
    std::size_t i = AsciiPrefixLength(text);
    while (i < text.size()) {
        std::string_view rest(text.data() + i, text.size() - i);
        std::size_t length =
            static_cast<unsigned char>(rest[0]) < 0x80 ? AsciiPrefixLength(rest) : SequenceLength(rest);
        // An invalid byte flushes the pending valid stretch, writes one replacement character and
        // resumes at the next byte, so each bad byte gets its own U+FFFD.
        if (length == 0) {
            out.append(text.data() + copied, i - copied);
            out += "\xEF\xBF\xBD";
            copied = i + 1;
            length = 1;
        }
        i += length;
    }
    out.append(text.substr(copied));
    return out;
}
