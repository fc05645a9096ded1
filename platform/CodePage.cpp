/*
 * Converts text from a legacy 8-bit code page to UTF-8 through iconv, taking the code page from
 * QUILL_CODEPAGE only when iconv can open a converter for that name. Output is gathered in
 * 1024-byte rounds, and any byte iconv rejects is written as the code point of its own value and
 * skipped, so all the input is always consumed.
 */
#include "platform/CodePage.h"

#include <iconv.h>

#include <cerrno>
#include <cstdlib>

namespace platform {

namespace {

constexpr const char* kDefaultCodePage = "CP1252";

iconv_t OpenToUtf8(const std::string& codePage) {
    return ::iconv_open("UTF-8", codePage.c_str());
}

// Example: 0x41 stays 0x41; 0xE9 becomes 0xC3 0xA9, the code point U+00E9.
void AppendCodePoint(std::string& out, unsigned char byte) {
    if (byte < 0x80) {
        out += static_cast<char>(byte);
    } else {
        out += static_cast<char>(0xC0 | (byte >> 6));
        out += static_cast<char>(0x80 | (byte & 0x3F));
    }
}

}  // namespace

std::string LegacyCodePage() {
    const char* named = std::getenv("QUILL_CODEPAGE");
    if (named && *named) {
        // The converter is opened only to learn that iconv knows the name, then closed at once.
        iconv_t cd = OpenToUtf8(named);
        if (cd != reinterpret_cast<iconv_t>(-1)) {
            ::iconv_close(cd);
            return named;
        }
    }
    return kDefaultCodePage;
}

std::string CodePageToUtf8(std::string_view text) {
    std::string out;
    // The environment is read and a converter opened on each call, so a change of QUILL_CODEPAGE
    // applies from the next call.
    iconv_t cd = OpenToUtf8(LegacyCodePage());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // No converter at all: read the bytes as Latin-1, which keeps ASCII and loses nothing.
        for (char c : text)
            AppendCodePoint(out, static_cast<unsigned char>(c));
        return out;
    }
    out.reserve(text.size() * 2);
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char buffer[1024];
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        std::size_t rc = ::iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        // errno is saved before the append, which may allocate and so change it.
        int savedErrno = errno;
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        if (rc != static_cast<std::size_t>(-1))
            continue;
        // E2BIG only means the buffer filled; that output is already appended, and the next round
        // goes on where iconv stopped.
        if (savedErrno == E2BIG)
            continue;
        // EILSEQ or EINVAL: a byte the code page does not define, or a cut multi-byte sequence.
        AppendCodePoint(out, static_cast<unsigned char>(*in));
        ++in;
        --inLeft;
    }
    ::iconv_close(cd);
    return out;
}

}  // namespace platform
