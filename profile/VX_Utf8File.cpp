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
    m_bLoaded = m_bIsUtf8 = m_bHasBom = false;
    m_sPath = path;
    m_pData.reset();
    m_nSize = 0;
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
    if (ec || size > 0xFFFFFFFFu) {
        result = UTF8_E_SIZE;
    } else {
        m_pData = std::make_unique<unsigned char[]>(size);
        in.read(reinterpret_cast<char*>(m_pData.get()), static_cast<std::streamsize>(size));
        m_nSize = static_cast<std::uint32_t>(in.gcount());
        if (m_nSize != size)
            result = UTF8_E_READ;
    }
    in.clear();
    in.close();
    if (in.fail() && result == UTF8_S_OK)
        result = UTF8_E_CLOSE;
    if (result == UTF8_S_OK)
        m_bLoaded = true;
    return result;
}

std::uint32_t VX_Utf8File::DetectEncoding() {
    if (!m_bLoaded)
        return UTF8_E_NOT_LOADED;
    m_bIsUtf8 = true;
    const unsigned char* data = m_pData.get();
    if (m_nSize > 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
        m_bHasBom = true;
        return UTF8_S_OK;
    }
    for (std::uint32_t i = 0; i < m_nSize;) {
        unsigned char lead = data[i++];
        if (lead < 0x80)
            continue;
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
        for (int k = 0; k < needed && needed > 0; ++k, ++i) {
            if (i >= m_nSize || (data[i] & 0xC0) != 0x80)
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

    std::string_view bytes(reinterpret_cast<const char*>(m_pData.get()), m_nSize);
    if (m_bHasBom)
        bytes.remove_prefix(3);
    // CR and LF keep their values through the conversion of any 8-bit code page, so converting the whole
    // text before splitting it gives the same lines as splitting first.
    std::vector<std::string> lines =
        SplitTextLines(m_bIsUtf8 ? std::string(bytes) : platform::CodePageToUtf8(bytes));

    std::string out;
    if (withBom && !lines.empty())
        out = "\xEF\xBB\xBF";
    for (const std::string& line : lines)
        out += line + "\r\n";
    return platform::ReplaceFile(m_sPath, out, platform::Durability::Synced) == 0 ? UTF8_S_OK : UTF8_E_WRITE;
}
