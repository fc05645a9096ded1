#include "report/LocalDays.h"

#include <ctime>

#include "platform/LocalTime.h"

namespace {

std::int64_t MidnightOf(std::tm day, int dayOffset) {
    day.tm_mday += dayOffset;
    day.tm_hour = day.tm_min = day.tm_sec = 0;
    day.tm_isdst = -1;  // whatever daylight saving applies on that day
    return static_cast<std::int64_t>(std::mktime(&day));
}

}  // namespace

std::int64_t LocalMidnight(std::int64_t time) {
    return MidnightOf(platform::LocalTime(time), 0);
}

std::int64_t NextLocalMidnight(std::int64_t time) {
    std::int64_t next = MidnightOf(platform::LocalTime(time), 1);
    return next > time ? next : time + 86400;  // a time the runtime cannot convert still moves on
}
