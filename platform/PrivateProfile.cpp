/*
 * Reads INI-style settings afresh on every call: ReadLines splits the file keeping each line's
 * ending, HeaderName and Entry classify lines, and the lookups scan for the first matching section
 * and key. The writer edits the line list in memory and rejoins text and endings, so untouched
 * lines keep their bytes, then replaces the whole file through ReplaceFile with Synced durability.
 */
#include "platform/PrivateProfile.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>

#include "platform/AsciiCase.h"
#include "platform/Files.h"

namespace platform {

namespace {

struct Line {
    std::string text;    // the line without its line end
    std::string ending;  // "\r\n", "\n", "\r" or "" for a last line without one
};

bool ReadLines(const std::string& path, std::vector<Line>& lines) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t start = 0;
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (data[i] != '\r' && data[i] != '\n')
            continue;
        std::size_t end = i;
        // CR LF counts as one ending, a lone CR or LF as one each: "a\r\rb" gives lines "a", ""
        // and "b".
        if (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n')
            ++i;
        lines.push_back({data.substr(start, end - start), data.substr(end, i + 1 - end)});
        start = i + 1;
    }
    // Text after the last line end becomes a line with an empty ending; an empty file gives no
    // lines and still succeeds.
    if (start < data.size())
        lines.push_back({data.substr(start), ""});
    return true;
}

std::string_view Trim(std::string_view text) {
    std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// A header is a trimmed line that starts with "[" and holds a later "]"; the name lies between the
// first "[" and the last "]".
bool HeaderName(std::string_view line, std::string_view& name) {
    line = Trim(line);
    if (line.empty() || line.front() != '[')
        return false;
    // The last "]" closes the name, so "[a]b]" names the section "a]b".
    std::size_t close = line.rfind(']');
    if (close == 0 || close == std::string_view::npos)
        return false;
    name = Trim(line.substr(1, close - 1));
    return true;
}

bool Entry(std::string_view line, std::string_view& key, std::string_view& value) {
    // Only the first "=" splits, so "k = a=b" gives key "k" and value "a=b"; "=x" gives an empty
    // key.
    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return false;
    key = Trim(line.substr(0, equals));
    value = Trim(line.substr(equals + 1));
    return true;
}

}  // namespace

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& path) {
    std::vector<Line> lines;
    if (!ReadLines(path, lines))
        return defaultValue;
    bool inSection = false;
    for (const Line& line : lines) {
        std::string_view name, entryKey, value;
        if (HeaderName(line.text, name)) {
            // A repeated header with the matching name switches matching back on, so the key is
            // looked for in each copy of the section in file order.
            inSection = EqualsNoCase(name, section);
        } else if (inSection && Entry(line.text, entryKey, value) && EqualsNoCase(entryKey, key)) {
            // "'x'" gives x; a single quote character alone or mismatched quotes such as "x' stay
            // as they are.
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                value.back() == value.front()) {
                value = value.substr(1, value.size() - 2);
            }
            return std::string(value);
        }
    }
    return defaultValue;
}

int GetPrivateProfileInt(const std::string& section, const std::string& key, int defaultValue,
                         const std::string& path) {
    std::string value = GetPrivateProfileString(section, key, "", path);
    if (value.empty())
        return defaultValue;
    // strtoll stops at the first non-digit: "12abc" gives 12, while "abc" gives 0, not the
    // default. Out-of-range results are clamped to the int range.
    long long result = std::strtoll(value.c_str(), nullptr, 10);
    if (result > 0x7FFFFFFF)
        return 0x7FFFFFFF;
    if (result < -0x7FFFFFFF - 1)
        return -0x7FFFFFFF - 1;
    return static_cast<int>(result);
}

std::vector<std::string> GetPrivateProfileSectionNames(const std::string& path) {
    std::vector<std::string> names;
    std::vector<Line> lines;
    if (!ReadLines(path, lines))
        return names;
    for (const Line& line : lines) {
        std::string_view name;
        if (HeaderName(line.text, name))
            names.emplace_back(name);
    }
    return names;
}

bool WritePrivateProfileString(const std::string& section, const std::string& key, const std::string& value,
                               const std::string& path) {
    std::vector<Line> lines;
    ReadLines(path, lines);
    // A last line without an ending gets CR LF so that a line added after it starts a line of its
    // own.
    if (!lines.empty() && lines.back().ending.empty())
        lines.back().ending = "\r\n";

    // Find the section, its entry for the key, and the last entry line of the section.
    std::size_t headerAt = lines.size(), keyAt = lines.size(), insertAt = lines.size();
    bool inSection = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view name, entryKey, entryValue;
        if (HeaderName(lines[i].text, name)) {
            if (inSection)
                break;
            inSection = headerAt == lines.size() && EqualsNoCase(name, section);
            if (inSection)
                headerAt = insertAt = i;
        } else if (inSection && Entry(lines[i].text, entryKey, entryValue)) {
            // insertAt follows the last entry of the section, so a new key goes after it, before
            // trailing lines that are not entries; with no entries it goes right after the header.
            insertAt = i;
            if (EqualsNoCase(entryKey, key)) {
                // Stopping at the first match rewrites the same entry the reader returns.
                keyAt = i;
                break;
            }
        }
    }

    if (keyAt < lines.size()) {
        std::string_view oldKey, oldValue;
        Entry(lines[keyAt].text, oldKey, oldValue);
        // The key keeps its spelling, but blanks around it and the old value are dropped; the new
        // value is written as given, without quotes.
        lines[keyAt].text = std::string(oldKey) + "=" + value;
    } else if (headerAt < lines.size()) {
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt) + 1,
                     Line{key + "=" + value, "\r\n"});
    } else {
        // When the file was missing or unreadable the line list is empty, so the file becomes just
        // these two lines.
        lines.push_back({"[" + section + "]", "\r\n"});
        lines.push_back({key + "=" + value, "\r\n"});
    }

    std::string bytes;
    for (const Line& line : lines)
        bytes += line.text + line.ending;
    // True only when ReplaceFile reports no errno.
    return ReplaceFile(path, bytes, Durability::Synced) == 0;
}

}  // namespace platform
