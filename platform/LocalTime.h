// Public: local-time conversion and formatting in the C locale.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace platform {

/// Breaks seconds since 1970 down in the process's time zone (TZ).
std::tm LocalTime(std::int64_t seconds);

/// Seconds since 1970 of the local date and clock in `fields`, with daylight saving decided by the
/// runtime (mktime with tm_isdst = -1). Fields may be out of range (day 32, hour 25, day 0) and are
/// normalised in place the way mktime does; a clock time skipped by a change to daylight saving moves on
/// by the change. -1 when the runtime cannot represent the time.
std::int64_t MakeLocalTime(std::tm& fields);

/// The same for a date (month 1 to 12) and clock.
std::int64_t MakeLocalTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

/// strftime in the C locale, whatever the user's locale, so that month and day names are English.
/// Returns the empty text if the result would not fit in 511 bytes.
std::string FormatLocalTime(const char* pattern, std::int64_t seconds);

/// Same as above for an already broken-down time.
std::string FormatTime(const char* pattern, const std::tm& tm);

}  // namespace platform
