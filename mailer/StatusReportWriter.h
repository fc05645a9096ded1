// Public: the mailer's own player status text, "StatusReport.txt".
#pragma once

#include <string>

#include "mailer/RunContext.h"

/// Writes tempFolder + "/StatusReport.txt" for the project: the connection summary of today (the run
/// time's local date and clock), the disconnected players with their descriptions, and the table of all
/// players. UTF-8, CR LF line ends. Copies it to the output folder when one is set. False when the project
/// has no `log_rec_path` ("Invalid project name") or the file cannot be written; a failed copy is
/// reported but keeps the result true. Reads the profiles and LAST_VISIT.TXT without changing them.
bool StatusReportWriter(RunContext& context, const std::string& project, int periodMinutes);

/// True when more than `periodMinutes` minutes of today have passed between the visit "%H:%M..." and
/// the clock time nowHour:nowMinute (seconds ignored; missing digits read as 0).
bool ElapsedSinceLastVisit(const std::string& lastVisit, int periodMinutes, int nowHour, int nowMinute);
