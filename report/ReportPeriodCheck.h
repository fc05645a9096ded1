// Public: the check both reporting programs make on a statistics period before reading.
#pragma once

#include "report/ReportTypes.h"

enum class PeriodCheck {
    Ok,
    TooLong,   // (end - start) / 86400 is 367 or more
    Reversed,  // start after end
};

/// What either program shows for a period it cannot report on: a reversed one, or one whose buckets
/// cannot be counted.
inline constexpr const char* kIncorrectPeriodMessage = "Incorrect period.";

/// Checks in this order: length first (D = (end - start) / 86400, signed, must be below 367), then order.
PeriodCheck CheckReportPeriod(const ReportPeriod& period);

/// The message a failed check shows: "The maximum period of report is 366 days." or "Incorrect period.";
/// empty for Ok.
const char* PeriodCheckMessage(PeriodCheck check);
