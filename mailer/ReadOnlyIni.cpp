/*
 * Reads an INI file into sections in memory, converting its encoding to UTF-8 first, and looks
 * sections and values up by name.
 */
#include "mailer/ReadOnlyIni.h"

#include "platform/AsciiCase.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "profile/CIni_New.h"
#include "profile/TextLines.h"
#include "profile/Utf8Text.h"

ReadOnlyIni::ReadOnlyIni(const std::string& path) {
    std::string bytes;
    if (!platform::ReadWholeFile(path, bytes, false))
        return;
    // A leading UTF-8 byte-order mark is stripped and the rest is taken as UTF-8. Otherwise, text
    // that ToValidUtf8 would change is treated as the legacy code page and converted whole.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        bytes.erase(0, 3);
    else if (ToValidUtf8(bytes) != bytes)
        bytes = platform::CodePageToUtf8(bytes);
    m_Sections = CIni_New::Parse(SplitTextLines(bytes));
}

const CSectionData* ReadOnlyIni::Section(const std::string& name, bool anyCase) const {
    // Linear scan; among sections with the same name the first one wins.
    for (const CSectionData& section : m_Sections)
        if (anyCase ? platform::EqualsNoCase(section.Name(), name) : section.Name() == name)
            return &section;
    return nullptr;
}

std::string ReadOnlyIni::Value(const std::string& section, const std::string& key) const {
    std::string value;
    if (const CSectionData* found = Section(section))
        found->GetString(value, key);
    return value;
}
