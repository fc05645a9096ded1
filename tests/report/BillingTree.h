// Internal (tests): a log tree in a temporary folder, local times under a chosen time zone.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/LocalTime.h"
#include "tests/support/TestFolder.h"

namespace report_test {

namespace fs = std::filesystem;

/// Central European time, with both of its daylight-saving changes (last Sunday of March at 02:00,
/// last Sunday of October at 03:00).
inline constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

/// Sets TZ for the life of the object and puts the previous value back.
class ScopedTimeZone {
  public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) {
            m_Old = old;
            m_bHadOld = true;
        }
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ScopedTimeZone() {
        if (m_bHadOld)
            ::setenv("TZ", m_Old.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

  private:
    std::string m_Old;
    bool m_bHadOld = false;
};

/// Seconds since 1970 of a local date and time (daylight saving decided by the C runtime).
inline std::int64_t Local(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    return platform::MakeLocalTime(year, month, day, hour, minute, second);
}

/// The service's day folder name, "%Y %B %d" with the English month name.
inline std::string DayFolder(int year, int month, int day) {
    static const char* const kMonths[] = {"January",   "February", "March",    "April",
                                          "May",       "June",     "July",     "August",
                                          "September", "October",  "November", "December"};
    char text[64];
    std::snprintf(text, sizeof text, "%04d %s %02d", year, kMonths[month - 1], day);
    return text;
}

/// Writes `bytes` as the file `relative` below `root`, making its folders.
inline void PutFile(const fs::path& root, const std::string& relative, const std::string& bytes) {
    fs::path path = root / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

/// A billing line as the service writes it, with its CR LF.
inline std::string Line(const std::string& clock, const std::string& record) {
    return clock + " 10.0.0.5 " + record + "\r\n";
}

}  // namespace report_test
