// Public: the INI document of the profile files: ordered sections of ordered key=value pairs in UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "profile/CSectionData.h"

/// Lives for one task: construct on a path (which reads the file), look up and edit in memory, Save when
/// something changed, destroy. Two documents on one path do not see each other's edits; the later Save
/// wins. Names and keys are compared exactly; a look-up finds the first match in document order; nothing
/// is trimmed; duplicate sections and keys stay, in order, and are written back. Not thread-safe.
class CIni_New {
  public:
    /// Reads the document. Reading normalises the file on disk first: a file in the legacy 8-bit code page
    /// or with a UTF-8 byte-order mark is rewritten as mark-less UTF-8 with CR LF line ends; a missing file
    /// is created empty together with its missing folders. Never fails: an unreadable file gives an empty
    /// document.
    explicit CIni_New(std::string path);
    /// The document that a file at `path` holding `bytes` reads as (encoding included); nothing is read
    /// or written here, Save writes to `path`.
    CIni_New(std::string path, std::string_view bytes);
    virtual ~CIni_New();

    /// As GetString; when the key is found (and not empty) `value` is set from its text.
    virtual int GetInt(int& value, const std::string& section, const std::string& key) const;
    /// -1 when the section is absent; the section's index when `key` is empty (`value` untouched);
    /// otherwise the key's index within the section, or -1.
    virtual int GetString(std::string& value, const std::string& section, const std::string& key) const;
    virtual bool SetInt(const std::string& section, const std::string& key, int value);
    /// False when `section` is empty. An absent section is appended, holding the pair unless `key` is
    /// empty; true. A present section gets CSectionData::SetString and its result.
    virtual bool SetString(const std::string& section, const std::string& key, const std::string& value);
    /// False when the section is absent; an empty key removes the whole section (true); otherwise the
    /// result of CSectionData::DeleteKey.
    virtual bool Delete(const std::string& section, const std::string& key);
    virtual bool Clear();
    /// Writes the whole document: "[name]" then "key=value" per pair, CR LF line ends, no mark, lines cut
    /// to kMaxLineBytes. The file is replaced atomically; false when it could not be written (the old
    /// file is then left as it was).
    virtual bool Save();

    const std::string& Path() const { return m_sPath; }
    std::size_t SectionCount() const { return m_Sections.size(); }
    const std::string& SectionName(std::size_t i) const { return m_Sections[i].Name(); }
    const CSectionData& Section(std::size_t i) const { return m_Sections[i]; }

    /// The document's bytes as Save writes them.
    std::string ToBytes() const;

    /// Parses lines into sections: a header is a line of 3 or more characters from "[" to "]"; a section
    /// runs to the next line of 2 or more characters from "[" to "]" (so "[]" ends a section without
    /// opening one); within it, lines without "=" are skipped, and a line splits at its first "=" with
    /// every "=" at the start of the value dropped. Lines outside a section are skipped.
    static std::vector<CSectionData> Parse(const std::vector<std::string>& lines);

  private:
    int IndexOfSection(const std::string& section) const;

    std::string m_sPath;
    std::vector<CSectionData> m_Sections;  // the name of section i is its own Name()
};
