/*
 * Reads the fields of one billing log line, by fixed positions and by scanning back from the end.
 * ParseBillingLine finds the last ";" and then the name start, either after a slash or after the
 * record marker. ParseClockSeconds reads the fixed clock columns, and ParseLineTime turns that
 * clock into an absolute time on a given day through the calendar helper.
 */
#include "report/BillingLine.h"

#include <cstring>

#include "profile/IntText.h"
#include "report/LocalCalendar.h"

namespace {

constexpr std::string_view kRecordStart = "BILLING: ";

// The leading digits of a two-byte clock field; none gives 0.
int ClockField(const char* field) {
    // "7:" gives 7 and "ab" gives 0.
    if (field[0] < '0' || field[0] > '9')
        return 0;
    if (field[1] < '0' || field[1] > '9')
        return field[0] - '0';
    return (field[0] - '0') * 10 + (field[1] - '0');
}

}  // namespace

bool ParseBillingLine(std::string_view line, std::string_view& name, std::int32_t& duration) {
    const char* begin = line.data();
    const char* end = begin + line.size();
    // The ";" is a few bytes from the end: a plain loop beats the set-up of a vectorised search.
    const char* semicolon = end;
    // begin is tested before each step back, so an empty line or one without ";" gives false
    // without reading before its start.
    do {
        if (semicolon == begin)
            return false;
    } while (*--semicolon != ';');
    const std::size_t nameEnd = static_cast<std::size_t>(semicolon - begin);
    std::size_t nameStart;
    if (const char* slash = static_cast<const char*>(memrchr(begin, '/', nameEnd))) {
        nameStart = static_cast<std::size_t>(slash - begin) + 1;
    } else {
        // No path: the name follows the last "BILLING: " that ends before the ";", found by its "B".
        const char* record = nullptr;
        for (std::size_t before = nameEnd; before > 0;) {
            // Each search covers only the bytes before the last "B" found, so candidates are tried
            // right to left, and a "B" whose full marker would run past the ";" is passed over.
            const char* b = static_cast<const char*>(memrchr(begin, 'B', before));
            if (!b)
                break;
            before = static_cast<std::size_t>(b - begin);
            if (before + kRecordStart.size() <= nameEnd &&
                std::memcmp(b, kRecordStart.data(), kRecordStart.size()) == 0) {
                record = b;
                break;
            }
        }
        if (!record)
            return false;
        nameStart = static_cast<std::size_t>(record - begin) + kRecordStart.size();
    }
    name = line.substr(nameStart, nameEnd - nameStart);
    duration = ParseIntText(line.substr(nameEnd + 1));
    return true;
}

int ParseClockSeconds(std::string_view line) {
    if (line.size() < 8)
        return -1;
    const char* p = line.data();
    int hour = ClockField(p);
    int minute = ClockField(p + 3);
    int second = ClockField(p + 6);
    // Fields are never negative, so only upper bounds are checked: "24:00:00" gives -1 and
    // "08:15:02" gives 8*3600 + 15*60 + 2 = 29702.
    if (hour > 23 || minute > 59 || second > 59)
        return -1;
    return hour * 3600 + minute * 60 + second;
}

bool ParseLineTime(std::string_view line, std::int64_t day, std::int64_t& time) {
    int clock = ParseClockSeconds(line);
    if (clock < 0)
        return false;
    time = report_calendar::DayClock(day).At(clock);
    return true;
}
