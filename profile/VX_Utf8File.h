// Public: a text file loaded whole, its encoding detected, and rewritten as UTF-8 when asked.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// Result codes of VX_Utf8File (0 is success).
inline constexpr std::uint32_t UTF8_S_OK = 0;
inline constexpr std::uint32_t UTF8_E_NOT_LOADED = 0x80001000;  // DetectEncoding or Rewrite before a Load
inline constexpr std::uint32_t UTF8_E_EMPTY_PATH = 0x80001001;
inline constexpr std::uint32_t UTF8_E_NOT_FOUND = 0x80001002;  // the file's status cannot be read
inline constexpr std::uint32_t UTF8_E_OPEN = 0x80001003;
inline constexpr std::uint32_t UTF8_E_CLOSE = 0x80001004;
inline constexpr std::uint32_t UTF8_E_READ = 0x80001005;
inline constexpr std::uint32_t UTF8_E_SIZE = 0x80001006;
inline constexpr std::uint32_t UTF8_E_WRITE = 0x80001007;  // Rewrite could not replace the file

/// One object per file operation; used by CIni_New to normalise a document on disk before reading it:
/// a file that is not UTF-8 is taken to be in the legacy 8-bit code page (QUILL_CODEPAGE).
class VX_Utf8File {
  public:
    VX_Utf8File() = default;
    virtual ~VX_Utf8File();
    VX_Utf8File(const VX_Utf8File&) = delete;
    VX_Utf8File& operator=(const VX_Utf8File&) = delete;

    /// Reads the whole file. Only when every step succeeds is the object loaded.
    virtual std::uint32_t Load(const std::string& path);
    /// Loads `bytes` as a file's content without reading anything; there is no path to rewrite.
    void LoadBytes(std::string_view bytes);

    /// Decides IsUtf8 and HasBom from the loaded bytes. A mark counts only when more bytes follow it; the
    /// scan accepts any well-shaped lead/continuation pattern of up to six bytes (over-long forms and
    /// surrogates are not refused).
    virtual std::uint32_t DetectEncoding();

    /// Rewrites the file as UTF-8 with CR LF line ends, with or without the mark as asked, unless it
    /// already is UTF-8 with that mark. The object itself is not changed. Lines are cut as in
    /// ReadTextLines; a file with no lines gets no mark. The file is replaced atomically.
    virtual std::uint32_t Rewrite(bool withBom);

    /// After DetectEncoding: the text as UTF-8 without the mark, converted from the legacy code page
    /// unless it is UTF-8 already (invalid sequences of a UTF-8 file are left for the reader to replace).
    std::string Utf8Text() const;

    bool IsLoaded() const { return m_bLoaded; }
    bool IsUtf8() const { return m_bIsUtf8; }
    bool HasBom() const { return m_bHasBom; }
    std::uint32_t Size() const { return static_cast<std::uint32_t>(m_Data.size()); }
    const std::string& Bytes() const { return m_Data; }
    const std::string& Path() const { return m_sPath; }

  private:
    bool m_bLoaded = false;
    std::string m_sPath;
    bool m_bIsUtf8 = false;
    bool m_bHasBom = false;
    std::string m_Data;
};
