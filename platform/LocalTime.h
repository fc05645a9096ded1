// Public: local-time conversion and formatting in the C locale.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace platform {

/// Breaks seconds since 1970 down in the process's time zone (TZ).
std::tm LocalTime(std::int64_t seconds);

/// strftime in the C locale, whatever the user's locale, so that month and day names are English.
/// Returns the empty text if the result would not fit in 511 bytes.
std::string FormatLocalTime(const char* pattern, std::int64_t seconds);

/// Same as above for an already broken-down time.
std::string FormatTime(const char* pattern, const std::tm& tm);

}  // namespace platform
