// Public: INI documents read without touching the file.
#pragma once

#include <string>
#include <vector>

#include "profile/CSectionData.h"

/// The sections of the INI file at `path`, parsed as CIni_New parses them, but without its side effects:
/// a missing file is not created and a file in the legacy 8-bit code page (or with a byte-order mark) is
/// converted in memory, not rewritten. The mailer may run as another user than the service and the
/// desktop program, just after midnight; it must not create a day folder or file they can then not write.
/// A missing or unreadable file gives no sections.
class ReadOnlyIni {
  public:
    explicit ReadOnlyIni(const std::string& path);

    /// The first section named `name` (exactly, or without regard to ASCII case), or null.
    const CSectionData* Section(const std::string& name, bool anyCase = false) const;
    /// The value of `key` in section `section` (exact names), or the empty text.
    std::string Value(const std::string& section, const std::string& key) const;

    const std::vector<CSectionData>& Sections() const { return m_Sections; }

  private:
    std::vector<CSectionData> m_Sections;
};
