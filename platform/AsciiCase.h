// Public: comparison without regard to ASCII case, the way the programs' file formats compare names.
#pragma once

#include <string_view>

namespace platform {

/// True if `a` and `b` are equal once ASCII letters are folded; other bytes compare exactly, whatever
/// the locale.
inline bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

}  // namespace platform
