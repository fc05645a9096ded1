/*
 * Collects UTF-16LE bytes in m_Buffer after the FF FE mark and writes them to the DocumentFile in
 * chunks. Put, LinkName and Number flush after each call, and Utf8 checks after each character,
 * but Flush writes only once the buffer holds 65,536 bytes. The first failed write sets m_bFailed,
 * and later data is dropped. Finish writes the rest and commits only when nothing failed.
 */
#include "report/Utf16Document.h"

#include <algorithm>

#include "profile/Utf8Text.h"

namespace {

// The pages are written through a buffer of 32,768 UTF-16 units.
constexpr std::size_t kBufferBytes = 2 * 32768;

constexpr char16_t kReplacement = 0xFFFD;

bool IsXmlForbidden(char32_t code) {
    return (code < 0x20 && code != '\t' && code != '\n' && code != '\r') || code == 0xFFFE || code == 0xFFFF;
}

// The unreserved characters of RFC 3986, which LinkName leaves as they are.
bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// The code point of the well-formed UTF-8 sequence at `text[i]`, moving `i` past it.
char32_t NextCodePoint(std::string_view text, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i++);
    if (lead < 0x80)
        return lead;
    // The lead byte sets how many bytes follow and which of its bits to keep: for "€" (E2 82 AC),
    // E2 gives more = 2 and its low 4 bits, 2; each continuation then adds 6 bits, giving 0x82 and
    // then 0x20AC. Callers pass ASCII or ToValidUtf8 output, since the continuation bytes are not
    // checked.
    int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    char32_t code = lead & (0x3F >> more);
    for (int k = 0; k < more; ++k)
        code = (code << 6) | (byte(i++) & 0x3F);
    return code;
}

}  // namespace

Utf16Document::Utf16Document(DocumentStore& store, std::string path)
    : m_Path(std::move(path)), m_File(store.Open(m_Path)) {
    // The 64 spare bytes cover the entity (up to 12 bytes) or surrogate pair that Utf8 may add
    // before its flush check.
    m_Buffer.reserve(kBufferBytes + 64);
    m_Buffer.append("\xFF\xFE", 2);
}

void Utf16Document::Unit(char16_t unit) {
    // Low byte first: U+20AC becomes AC 20.
    m_Buffer.push_back(static_cast<char>(unit & 0xFF));
    m_Buffer.push_back(static_cast<char>(unit >> 8));
}

void Utf16Document::Widen(std::string_view ascii) {
    std::size_t at = m_Buffer.size();
    m_Buffer.resize(at + 2 * ascii.size());
    char* out = m_Buffer.data() + at;
    // A zero high byte is correct only for bytes below 0x80, so callers pass ASCII.
    for (char c : ascii) {
        *out++ = c;
        *out++ = '\0';
    }
}

Utf16Document& Utf16Document::Put(std::string_view markup) {
    Widen(markup);
    Flush();
    return *this;
}

void Utf16Document::Utf8(std::string_view text, Escape escape) {
    bool ascii =
        std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        // Most texts are ASCII without anything to escape: they are widened in runs.
        auto plain = [&](char c) {
            return (c >= 0x20 || c == '\t' || c == '\n' || c == '\r') && c != '&' && c != '<' && c != '>' &&
                   (c != '"' || escape != Escape::Attribute);
        };
        // The run stops at the first character that needs escaping or replacing; that character
        // and the rest go through the loop below.
        std::size_t run = 0;
        while (run < text.size() && plain(text[run]))
            ++run;
        Widen(text.substr(0, run));
        text.remove_prefix(run);
    }
    // Non-ASCII text is made valid UTF-8 as a whole first, so NextCodePoint only sees well-formed
    // sequences.
    std::string valid = ascii ? std::string() : ToValidUtf8(text);
    std::string_view source = ascii ? text : std::string_view(valid);
    for (std::size_t i = 0; i < source.size();) {
        char32_t code = NextCodePoint(source, i);
        const char* entity = nullptr;
        // With Escape::None, characters pass unchanged, forbidden ones included.
        if (escape != Escape::None) {
            if (code == '&')
                entity = "&amp;";
            else if (code == '<')
                entity = "&lt;";
            else if (code == '>')
                entity = "&gt;";
            else if (code == '"' && escape == Escape::Attribute)
                entity = "&quot;";
            else if (IsXmlForbidden(code))
                code = kReplacement;
        }
        if (entity) {
            for (const char* p = entity; *p; ++p)
                Unit(static_cast<unsigned char>(*p));
        } else if (code >= 0x10000) {
            // Surrogate pair: U+1F600 leaves 0xF600, which gives D83D and DE00.
            code -= 0x10000;
            Unit(static_cast<char16_t>(0xD800 + (code >> 10)));
            Unit(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            Unit(static_cast<char16_t>(code));
        }
        if (m_Buffer.size() >= kBufferBytes)
            Flush();
    }
}

Utf16Document& Utf16Document::Text(std::string_view text) {
    Utf8(text, Escape::Text);
    return *this;
}

Utf16Document& Utf16Document::Attribute(std::string_view text) {
    Utf8(text, Escape::Attribute);
    return *this;
}

Utf16Document& Utf16Document::LinkName(std::string_view name) {
    static const char kHex[] = "0123456789ABCDEF";
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        // Bytes are encoded one by one, so "é" becomes %C3%A9 and a space becomes %20.
        if (IsUnreserved(byte)) {
            Unit(byte);
        } else {
            Unit('%');
            Unit(static_cast<unsigned char>(kHex[byte >> 4]));
            Unit(static_cast<unsigned char>(kHex[byte & 0xF]));
        }
    }
    Flush();
    return *this;
}

Utf16Document& Utf16Document::Number(std::int64_t value) {
    return Put(std::to_string(value));
}

void Utf16Document::Flush() {
    if (m_Buffer.size() < kBufferBytes)
        return;
    // After a failure, or when there is no file, the bytes are still cleared so that the buffer
    // stays bounded.
    if (!m_bFailed && m_File && !m_File->Write(m_Buffer))
        m_bFailed = true;
    m_Buffer.clear();
}

ReportResult Utf16Document::Finish() {
    if (!m_File)
        return {ReportStatus::OpenFailed, m_Path};
    if (!m_bFailed && !m_Buffer.empty() && !m_File->Write(m_Buffer))
        m_bFailed = true;
    m_Buffer.clear();
    // Commit runs only when every write succeeded; m_File is released on both paths, so a second
    // Finish reports OpenFailed.
    if (m_bFailed || !m_File->Commit()) {
        m_File.reset();
        return {ReportStatus::WriteFailed, m_Path};
    }
    m_File.reset();
    return {ReportStatus::Ok, m_Path};
}
