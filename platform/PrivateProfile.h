// Public: the private-profile (INI) reader and writer used for single look-ups in settings files.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The file is read as 8-bit lines ended by CR, LF or CR LF, and bytes are handed back as they stand
// (no code-page conversion, no byte-order-mark handling: a leading UTF-8 mark belongs to the first line,
// so a header on that line is not seen). Blanks (space, tab) around section names, keys and values are
// trimmed; section names and keys are matched without regard to ASCII case; the first match wins. A line
// "[name]" opens a section; a line "key=value" inside a section is an entry; other lines are ignored.

/// The value of `key` in `section`, or `defaultValue` when the file, section or key is absent. A value
/// enclosed in a pair of double or single quotes is returned without them.
std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& path);

/// The value as a decimal integer (leading sign and digits, the rest ignored); `defaultValue` when the
/// key is absent or its value is empty.
int GetPrivateProfileInt(const std::string& section, const std::string& key, int defaultValue,
                         const std::string& path);

/// Every section name in file order (duplicates included); empty when the file cannot be read.
std::vector<std::string> GetPrivateProfileSectionNames(const std::string& path);

/// Sets `key` in `section` to `value`, changing only that line: an existing entry is rewritten in place,
/// a new key is added at the end of its section, a new section at the end of the file (created when
/// missing; its folder must exist). Written lines end in CR LF; the file is replaced atomically.
/// Returns false when the file could not be written.
bool WritePrivateProfileString(const std::string& section, const std::string& key, const std::string& value,
                               const std::string& path);

}  // namespace platform
