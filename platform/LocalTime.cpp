/*
 * Converts between seconds since 1970 and broken-down local time with localtime_r and mktime.
 * Formatting goes through strftime_l against a C locale made once per process, so the text does
 * not follow the user's locale.
 */
#include "platform/LocalTime.h"

#include <clocale>
#include <locale.h>

namespace platform {

namespace {

locale_t CLocale() {
    // Created once and never freed: it lives as long as the process.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
}

}  // namespace

std::tm LocalTime(std::int64_t seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

std::int64_t MakeLocalTime(std::tm& fields) {
    fields.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&fields));
}

std::int64_t MakeLocalTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm fields{};
    // tm counts years from 1900 and months from 0: year Y becomes Y - 1900, month 3 becomes tm_mon
    // 2.
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    return MakeLocalTime(fields);
}

std::string FormatTime(const char* pattern, const std::tm& tm) {
    char text[512];
    // strftime_l returns 0 when the text does not fit, which gives the empty text, and also for a
    // pattern that yields nothing.
    std::size_t n = strftime_l(text, sizeof text, pattern, &tm, CLocale());
    return std::string(text, n);
}

std::string FormatLocalTime(const char* pattern, std::int64_t seconds) {
    return FormatTime(pattern, LocalTime(seconds));
}

}  // namespace platform
