// Public: the check both reporting programs make on a statistics period before reading.
#pragma once

#include "report/ReportTypes.h"

enum class PeriodCheck {
    Ok,
    TooLong,   // (end - start) / 86400 is 367 or more
    Reversed,  // start after end
};

/// Checks in this order: length first (D = (end - start) / 86400, signed, must be below 367), then order.
PeriodCheck CheckReportPeriod(const ReportPeriod& period);

/// The message a failed check shows: "The maximum period of report is 366 days." or "Incorrect period.";
/// empty for Ok.
const char* PeriodCheckMessage(PeriodCheck check);
