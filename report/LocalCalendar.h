// Internal: calendar arithmetic in local time for the report engine. Days are stepped by calendar date
// (mktime with daylight saving left to the runtime), never by adding 86400 seconds, so a day of a
// daylight-saving change (23 or 25 hours) neither repeats nor skips a date.
#pragma once

#include <cstdint>
#include <ctime>
#include <vector>

namespace report_calendar {

/// platform::MakeLocalTime under the calendar's name: the fields may be out of range (day 32, hour 25)
/// and are normalised in place the way mktime does.
std::int64_t MakeLocal(std::tm& fields);

/// The same clock time `days` calendar days after (or before) `time`.
std::int64_t AddDays(std::int64_t time, std::int64_t days);

/// Local midnight of the date that `time` falls on.
std::int64_t Midnight(std::int64_t time);

/// Seconds since 1970 of clock times on one local date. On a date without a daylight-saving change this
/// is midnight plus the clock seconds; on a change date every distinct clock time goes through mktime
/// once, so reading a file of such a day costs no mktime per line.
class DayClock {
  public:
    explicit DayClock(std::int64_t anyTimeOnDay);

    /// The time of the clock `secondsAfterMidnight` (0..86399) on this date.
    std::int64_t At(int secondsAfterMidnight);

    std::int64_t Midnight() const { return m_nMidnight; }
    const std::tm& Date() const { return m_Date; }

  private:
    std::tm m_Date{};  // the date at 00:00:00
    std::int64_t m_nMidnight = 0;
    bool m_bUniform = true;             // one UTC offset the whole day
    std::vector<std::int64_t> m_Times;  // change dates only: clock second -> time, filled on demand
};

}  // namespace report_calendar
