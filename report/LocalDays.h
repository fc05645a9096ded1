// Public: calendar days in local time, for walking a report period day by day.
#pragma once

#include <cstdint>

/// Local midnight of the calendar day that holds `time`.
std::int64_t LocalMidnight(std::int64_t time);

/// Local midnight of the calendar day after the day of `time`. Days are stepped by the calendar, not by
/// 86,400 seconds, so that a day of 23 or 25 hours (a daylight-saving change) is still one day. Always
/// later than `time`, so loops over days end.
std::int64_t NextLocalMidnight(std::int64_t time);
