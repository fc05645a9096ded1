/*
 * Converts between seconds since 1970 and local dates by editing std::tm fields and letting
 * MakeLocal normalise them. DayClock uses the same arithmetic to decide once per date whether
 * clock times map by plain addition to midnight or each need their own conversion.
 */
#include "report/LocalCalendar.h"

#include <limits>

#include "platform/LocalTime.h"

namespace report_calendar {

namespace {

// Marks an entry of m_Times whose clock second has not been converted yet.
constexpr std::int64_t kUnset = std::numeric_limits<std::int64_t>::min();

}  // namespace

std::int64_t MakeLocal(std::tm& fields) {
    return platform::MakeLocalTime(fields);
}

std::int64_t AddDays(std::int64_t time, std::int64_t days) {
    std::tm tm = platform::LocalTime(time);
    // Out-of-range days are normalised by MakeLocal, so the 31st plus one day becomes the 1st of
    // the next month at the same clock time.
    tm.tm_mday += static_cast<int>(days);
    return MakeLocal(tm);
}

std::int64_t Midnight(std::int64_t time) {
    std::tm tm = platform::LocalTime(time);
    tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
    return MakeLocal(tm);
}

DayClock::DayClock(std::int64_t anyTimeOnDay) {
    m_Date = platform::LocalTime(anyTimeOnDay);
    m_Date.tm_hour = m_Date.tm_min = m_Date.tm_sec = 0;
    std::tm midnight = m_Date;
    m_nMidnight = MakeLocal(midnight);
    std::tm next = m_Date;
    // The next midnight comes from the calendar, not from adding 86400; on a 23-hour day the
    // difference is 82800, so the day is not uniform.
    next.tm_mday += 1;
    std::int64_t nextMidnight = MakeLocal(next);
    // A day is uniform when it is 24 hours long and ends in the offset it started with (a change at
    // midnight itself also makes the day shorter or longer).
    m_bUniform = nextMidnight - m_nMidnight == 86400 && platform::LocalTime(m_nMidnight).tm_gmtoff ==
                                                            platform::LocalTime(nextMidnight - 1).tm_gmtoff;
}

std::int64_t DayClock::At(int secondsAfterMidnight) {
    if (m_bUniform)
        return m_nMidnight + secondsAfterMidnight;
    if (m_Times.empty())
        m_Times.assign(86400, kUnset);
    std::int64_t& time = m_Times[static_cast<std::size_t>(secondsAfterMidnight)];
    if (time == kUnset) {
        std::tm tm = m_Date;
        // Splits the clock second back into fields: 3725 gives 01:02:05.
        tm.tm_hour = secondsAfterMidnight / 3600;
        tm.tm_min = secondsAfterMidnight / 60 % 60;
        tm.tm_sec = secondsAfterMidnight % 60;
        time = MakeLocal(tm);
    }
    return time;
}

}  // namespace report_calendar
