#include "report/ReportPeriodCheck.h"

#include <cstdint>

PeriodCheck CheckReportPeriod(const ReportPeriod& period) {
    // A reversed period has a negative length, never too long. The unsigned difference cannot overflow.
    if (period.end >= period.start &&
        (static_cast<std::uint64_t>(period.end) - static_cast<std::uint64_t>(period.start)) / 86400 >= 367)
        return PeriodCheck::TooLong;
    if (period.start > period.end)
        return PeriodCheck::Reversed;
    return PeriodCheck::Ok;
}

const char* PeriodCheckMessage(PeriodCheck check) {
    switch (check) {
        case PeriodCheck::TooLong:
            return "The maximum period of report is 366 days.";
        case PeriodCheck::Reversed:
            return kIncorrectPeriodMessage;
        case PeriodCheck::Ok:
            break;
    }
    return "";
}
