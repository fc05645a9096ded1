// Public: the mailer's statistics report: documents of the last days, packed into report.zip.
#pragma once

#include <cstdint>
#include <string>

#include "mailer/MailerOptions.h"
#include "mailer/RunContext.h"
#include "report/ChartImages.h"
#include "report/ReportTypes.h"

/// The statistics period of a run at `now`: from local midnight `days` days before today to `now`, or
/// with `endYesterday` to one second before today's midnight. Midnights come from mktime, so a day with a
/// daylight-saving change keeps its 23 or 25 hours. `days` is limited to 366.
ReportPeriod MailerPeriod(std::int64_t now, int days, bool endYesterday);

/// Reads every player and content of the project (profiles read without changing them), adds up the
/// billing files of the period, writes the by-time documents with `images` into the working folder,
/// packs them into tempFolder/report.zip and copies that to the output folder. False when the run must
/// end: the project has no `log_rec_path` ("Invalid project name"), or the archive failed. Documents or
/// billing files that failed are reported one by one and noted; the run goes on with the rest.
bool StatisticsReportRun(RunContext& context, const MailerOptions& options, ChartImages* images);
