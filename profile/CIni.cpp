/*
 * Wraps the platform private-profile calls so that each method opens the named file afresh, with
 * nothing cached between calls. GetString cuts values to the size of the look-up buffer, and
 * WriteInt formats its number through FormatIntText. The section counters and FirstSectionIs all
 * build on GetSectionNames.
 */
#include "profile/CIni.h"

#include "platform/PrivateProfile.h"
#include "profile/IntText.h"
#include "profile/Utf8Text.h"

namespace {

// The look-up buffer holds 256 characters with the terminating NUL.
constexpr std::size_t kMaxValueChars = 255;

}  // namespace

CIni::~CIni() = default;

std::string CIni::GetString(const std::string& path, const std::string& section, const std::string& key) {
    std::string value = platform::GetPrivateProfileString(section, key, "", path);
    // A longer value reads the same as it would through a fixed 256-character buffer.
    return std::string(FirstChars(value, kMaxValueChars));
}

int CIni::GetInt(const std::string& path, const std::string& section, const std::string& key) {
    return platform::GetPrivateProfileInt(section, key, 0, path);
}

std::vector<std::string> CIni::GetSectionNames(const std::string& path) {
    return platform::GetPrivateProfileSectionNames(path);
}

int CIni::CountSectionsExcept(const std::string& path, const std::string& name) {
    int count = 0;
    for (const std::string& section : GetSectionNames(path)) {
        // An empty name never equals a section name here, so every section counts. For example,
        // sections "main_profile", "a", "b" with name "main_profile" give 2.
        if (name.empty() || section != name)
            ++count;
    }
    return count;
}

int CIni::CountSections(const std::string& path) {
    return static_cast<int>(GetSectionNames(path).size());
}

bool CIni::WriteString(const std::string& path, const std::string& section, const std::string& key,
                       const std::string& value) {
    return platform::WritePrivateProfileString(section, key, value, path);
}

bool CIni::WriteInt(const std::string& path, const std::string& section, const std::string& key, int value) {
    return WriteString(path, section, key, FormatIntText(value));
}

bool CIni::FirstSectionIs(const std::string& path, const std::string& name) {
    std::vector<std::string> names = GetSectionNames(path);
    // A file with no sections gives false, even for an empty name.
    return !names.empty() && names.front() == name;
}
