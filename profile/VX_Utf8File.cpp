/*
 * Holds one text file's bytes in memory and decides whether they are UTF-8 and whether they start
 * with a byte order mark. Load or LoadBytes fills the buffer and sets the loaded flag.
 * DetectEncoding has to run next, because Utf8Text and Rewrite depend on the flags it sets.
 * Rewrite converts the text through Utf8Text, splits it with SplitTextLines and replaces the file
 * at the stored path, and leaves the in-memory state as it was.
 */
#include "profile/VX_Utf8File.h"

#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

#include "platform/CodePage.h"
#include "platform/Files.h"
#include "profile/TextLines.h"
#include "profile/Utf8Text.h"

namespace fs = std::filesystem;

VX_Utf8File::~VX_Utf8File() = default;

std::uint32_t VX_Utf8File::Load(const std::string& path) {
    // Flags and data are reset first, so a failed Load leaves the object unloaded with no stale
    // bytes.
    m_bLoaded = m_bIsUtf8 = m_bHasBom = false;
    m_sPath = path;
    m_Data.clear();
    if (path.empty())
        return UTF8_E_EMPTY_PATH;

    std::error_code ec;
    fs::file_status status = fs::status(path, ec);
    if (ec || !fs::exists(status))
        return UTF8_E_NOT_FOUND;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return UTF8_E_OPEN;

    std::uint32_t result = UTF8_S_OK;
    std::uintmax_t size = fs::file_size(path, ec);
    // The limit matches the 32-bit Size accessor.
    if (ec || size > 0xFFFFFFFFu) {
        result = UTF8_E_SIZE;
    } else {
        m_Data.resize(size);
        in.read(m_Data.data(), static_cast<std::streamsize>(size));
        // Trimmed to the bytes actually read, so a file that shrinks after the size query gives a
        // shorter buffer and UTF8_E_READ.
        m_Data.resize(static_cast<std::size_t>(in.gcount()));
        if (m_Data.size() != size)
            result = UTF8_E_READ;
    }
    // The read's fail state is cleared before closing, so the close check sees only the close.
    in.clear();
    in.close();
    if (in.fail() && result == UTF8_S_OK)
        result = UTF8_E_CLOSE;
    if (result == UTF8_S_OK)
        m_bLoaded = true;
    return result;
}

void VX_Utf8File::LoadBytes(std::string_view bytes) {
    m_bIsUtf8 = m_bHasBom = false;
    m_sPath.clear();
    m_Data = bytes;
    m_bLoaded = true;
}

std::uint32_t VX_Utf8File::DetectEncoding() {
    if (!m_bLoaded)
        return UTF8_E_NOT_LOADED;
    m_bIsUtf8 = true;
    const auto* data = reinterpret_cast<const unsigned char*>(m_Data.data());
    const std::size_t size = m_Data.size();
    // A found mark ends detection at once: the file counts as UTF-8 whatever follows.
    if (size > 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
        m_bHasBom = true;
        return UTF8_S_OK;
    }
    for (std::size_t i = 0; i < size;) {
        unsigned char lead = data[i];
        if (lead < 0x80) {
            i += AsciiPrefixLength(std::string_view(m_Data.data() + i, size - i));
            continue;
        }
        ++i;
        int needed;
        if ((lead & 0xC0) == 0x80) {
            needed = -1;
        } else if ((lead & 0xE0) == 0xC0) {
            needed = 1;
        } else if ((lead & 0xF0) == 0xE0) {
            needed = 2;
        } else if ((lead & 0xF8) == 0xF0) {
            needed = 3;
        } else if ((lead & 0xFC) == 0xF8) {
            needed = 4;
        } else if ((lead & 0xFE) == 0xFC) {
            needed = 5;
        } else {
            needed = -1;
        }
        // Each expected continuation byte is checked in turn; running past the end, as with C3 as
        // the last byte, or meeting a non-continuation byte marks the data as not UTF-8.
        for (int k = 0; k < needed && needed > 0; ++k, ++i) {
            if (i >= size || (data[i] & 0xC0) != 0x80)
                needed = -1;
        }
        if (needed < 0) {
            m_bIsUtf8 = false;
            break;
        }
    }
    return UTF8_S_OK;
}

std::uint32_t VX_Utf8File::Rewrite(bool withBom) {
    if (!m_bLoaded)
        return UTF8_E_NOT_LOADED;
    if (m_bIsUtf8 && m_bHasBom == withBom)
        return UTF8_S_OK;

    std::vector<std::string> lines = SplitTextLines(Utf8Text());

    std::string out;
    if (withBom && !lines.empty())
        out = "\xEF\xBB\xBF";
    for (const std::string& line : lines)
        out += line + "\r\n";
    return platform::ReplaceFile(m_sPath, out, platform::Durability::Synced) == 0 ? UTF8_S_OK : UTF8_E_WRITE;
}

std::string VX_Utf8File::Utf8Text() const {
    std::string_view bytes = m_Data;
    if (m_bHasBom)
        bytes.remove_prefix(3);
    // CR and LF keep their values through the conversion of any 8-bit code page, so converting the whole
    // text before splitting it into lines gives the same lines as splitting first.
    return m_bIsUtf8 ? std::string(bytes) : platform::CodePageToUtf8(bytes);
}
