/*
 * Holds an INI file as an ordered vector of CSectionData. A constructor reads and parses the file
 * once, the getters and setters work on that vector only, and Save serialises it with ToBytes and
 * replaces the file. The path constructor goes through VX_Utf8File to detect the encoding and
 * rewrite the file as UTF-8; the bytes constructor decodes the given bytes and writes nothing.
 * Look-ups find the section with IndexOfSection, a linear exact-name scan that stops at the first
 * match, and then defer to that section.
 */
#include "profile/CIni_New.h"

#include "platform/Files.h"
#include "profile/IntText.h"
#include "profile/TextLines.h"
#include "profile/Utf8Text.h"
#include "profile/VX_Utf8File.h"

namespace {

bool IsBracketed(const std::string& line, std::size_t minimum) {
    // `minimum` lets Parse tell a header (3, so at least one name character) from a section end
    // (2, which admits "[]").
    return line.size() >= minimum && line.front() == '[' && line.back() == ']';
}

}  // namespace

CIni_New::CIni_New(std::string path) : m_sPath(std::move(path)) {
    VX_Utf8File file;
    if (file.Load(m_sPath) != UTF8_S_OK) {
        // Missing (then created empty) or unreadable.
        m_Sections = Parse(ReadTextLines(m_sPath));
        return;
    }
    file.DetectEncoding();
    // The document is what the file holds once normalised, or still holds when it cannot be rewritten.
    m_Sections = Parse(SplitTextLines(file.Rewrite(false) == UTF8_S_OK ? file.Utf8Text() : file.Bytes()));
}

CIni_New::CIni_New(std::string path, std::string_view bytes) : m_sPath(std::move(path)) {
    VX_Utf8File file;
    file.LoadBytes(bytes);
    file.DetectEncoding();
    // Rewrite is not called, so the disk stays untouched until Save.
    m_Sections = Parse(SplitTextLines(file.Utf8Text()));
}

CIni_New::~CIni_New() = default;

std::vector<CSectionData> CIni_New::Parse(const std::vector<std::string>& lines) {
    std::vector<CSectionData> sections;
    std::size_t i = 0;
    while (i < lines.size()) {
        // Lines before the first header, and "[]", fall through here and are skipped.
        if (!IsBracketed(lines[i], 3)) {
            ++i;
            continue;
        }
        // The brackets are stripped, so "[abc]" gives the section name "abc".
        CSectionData section(lines[i].substr(1, lines[i].size() - 2));
        // The loop stops on the next bracketed line without consuming it, so the outer loop then
        // sees that line as a header.
        for (++i; i < lines.size() && !IsBracketed(lines[i], 2); ++i) {
            const std::string& line = lines[i];
            std::size_t equals = line.find('=');
            if (equals == std::string::npos)
                continue;
            // Searching from the first "=" skips it together with any that follow. For example,
            // "k==v" gives key "k" and value "v", and "k=" gives "".
            std::size_t valueAt = line.find_first_not_of('=', equals);
            // Nothing is trimmed, so "a = b" gives key "a " and value " b".
            section.Append(line.substr(0, equals), valueAt == std::string::npos ? "" : line.substr(valueAt));
        }
        sections.push_back(std::move(section));
    }
    return sections;
}

int CIni_New::IndexOfSection(const std::string& section) const {
    for (std::size_t i = 0; i < m_Sections.size(); ++i) {
        if (m_Sections[i].Name() == section)
            return static_cast<int>(i);
    }
    return -1;
}

int CIni_New::GetInt(int& value, const std::string& section, const std::string& key) const {
    std::string text;
    int index = GetString(text, section, key);
    // With an empty key, `index` is the section's index, so `value` must stay untouched.
    if (index >= 0 && !key.empty())
        value = ParseIntText(text);
    return index;
}

int CIni_New::GetString(std::string& value, const std::string& section, const std::string& key) const {
    int index = IndexOfSection(section);
    if (index < 0 || key.empty())
        return index;
    return m_Sections[static_cast<std::size_t>(index)].GetString(value, key);
}

bool CIni_New::SetInt(const std::string& section, const std::string& key, int value) {
    return SetString(section, key, FormatIntText(value));
}

bool CIni_New::SetString(const std::string& section, const std::string& key, const std::string& value) {
    if (section.empty())
        return false;
    int index = IndexOfSection(section);
    if (index >= 0)
        return m_Sections[static_cast<std::size_t>(index)].SetString(key, value);
    // A new section goes to the end of the document.
    CSectionData added(section);
    if (!key.empty())
        added.Append(key, value);
    m_Sections.push_back(std::move(added));
    return true;
}

bool CIni_New::Delete(const std::string& section, const std::string& key) {
    int index = IndexOfSection(section);
    if (index < 0)
        return false;
    if (key.empty()) {
        // Only the first section of that name is erased; any duplicates remain.
        m_Sections.erase(m_Sections.begin() + index);
        return true;
    }
    return m_Sections[static_cast<std::size_t>(index)].DeleteKey(key);
}

bool CIni_New::Clear() {
    m_Sections.clear();
    return true;
}

std::string CIni_New::ToBytes() const {
    // Reserve room for the whole output: 4 bytes per header for the brackets and CR LF, 3 per pair
    // for "=" and CR LF. Cutting lines only shrinks them, so one reservation suffices.
    std::size_t size = 0;
    for (const CSectionData& section : m_Sections) {
        size += section.Name().size() + 4;
        for (std::size_t k = 0; k < section.Count(); ++k)
            size += section.Key(k).size() + section.Value(k).size() + 3;
    }
    std::string out;
    out.reserve(size);
    // Each line is put together in place, then cut back to its limit.
    auto line = [&out](std::string_view head, std::string_view separator, std::string_view tail) {
        std::size_t start = out.size();
        out.append(head).append(separator).append(tail);
        // Only the bytes after `start` are cut, so earlier lines stay intact, and the cut falls on
        // a character boundary.
        out.resize(start + CutAtCharBoundary(std::string_view(out).substr(start), kMaxLineBytes).size());
        out += "\r\n";
    };
    for (const CSectionData& section : m_Sections) {
        line("[", section.Name(), "]");
        for (std::size_t k = 0; k < section.Count(); ++k)
            line(section.Key(k), "=", section.Value(k));
    }
    return out;
}

bool CIni_New::Save() {
    // Any nonzero result from ReplaceFile counts as failure.
    return platform::ReplaceFile(m_sPath, ToBytes(), platform::Durability::Synced) == 0;
}
