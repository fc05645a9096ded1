#include "mailer/smtp/Base64.h"

#include <openssl/evp.h>

namespace {

constexpr std::size_t kLineBytes = 57;  // 76 Base64 characters

}  // namespace

std::string Base64Encode(std::string_view bytes) {
    std::string encoded(4 * ((bytes.size() + 2) / 3), '\0');
    if (!bytes.empty()) {
        // EVP_EncodeBlock takes an int length; feed it whole lines so any size fits.
        std::size_t out = 0;
        for (std::size_t at = 0; at < bytes.size(); at += kLineBytes * 1024) {
            std::size_t n = std::min(bytes.size() - at, kLineBytes * 1024);
            out += EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data() + out),
                                   reinterpret_cast<const unsigned char*>(bytes.data() + at),
                                   static_cast<int>(n));
        }
        encoded.resize(out);
    }
    return encoded;
}

std::string Base64EncodeLines(std::string_view bytes) {
    std::string lines;
    lines.reserve(4 * ((bytes.size() + 2) / 3) + 2 * (bytes.size() / kLineBytes) + 4);
    unsigned char line[80];
    for (std::size_t at = 0; at < bytes.size(); at += kLineBytes) {
        std::size_t n = std::min(bytes.size() - at, kLineBytes);
        int length = EVP_EncodeBlock(line, reinterpret_cast<const unsigned char*>(bytes.data() + at),
                                     static_cast<int>(n));
        lines.append(reinterpret_cast<const char*>(line), static_cast<std::size_t>(length));
        if (n == kLineBytes)
            lines += "\r\n";
    }
    // The closing CR LF: after a full last line it leaves an empty line, as receivers have always seen.
    lines += "\r\n";
    return lines;
}
