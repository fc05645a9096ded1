/*
 * Builds header text pieces for the message: Base64 encoded words cut on UTF-8 character
 * boundaries, checks for plain ASCII or control bytes, and quoted strings with backslash escapes.
 */
#include "mailer/smtp/MimeText.h"

#include "mailer/smtp/Base64.h"

namespace {

// "=?utf-8?B?" + 60 Base64 characters + "?=" is 72 characters; 63 would leave a partial group.
constexpr std::size_t kWordBytes = 45;

bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

std::vector<std::string> EncodedWords(std::string_view utf8) {
    std::vector<std::string> words;
    while (!utf8.empty()) {
        std::size_t n = std::min(utf8.size(), kWordBytes);
        std::size_t cut = n;
        // Steps the cut back over continuation bytes (10xxxxxx) so no character is split. With a
        // 3-byte character at bytes 44 to 46, byte 45 is a continuation, so the cut falls to 44
        // and that character opens the next word.
        while (cut < utf8.size() && cut > 0 && IsContinuation(utf8[cut]))
            --cut;
        if (cut == 0)
            cut = n;  // not UTF-8 at all: any cut is as good as another
        words.push_back("=?utf-8?B?" + Base64Encode(utf8.substr(0, cut)) + "?=");
        utf8.remove_prefix(cut);
    }
    return words;
}

bool IsPlainAscii(std::string_view text) {
    for (char c : text) {
        if (c < 0x20 || c > 0x7E)
            return false;
    }
    return true;
}

bool HasControl(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return true;
    }
    return false;
}

std::string QuotedString(std::string_view text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}
