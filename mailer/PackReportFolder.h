// Public: the statistics documents of the working folder packed into one archive.
#pragma once

#include <string>

#include "mailer/RunContext.h"

/// Packs the regular files of `folder` (except StatusReport.txt and report.zip, any case) and of its
/// Report_files folder (as "Report_files/<name>") into `archive`, in sorted name order, deflated on every
/// core. A file that cannot be added is reported with its ZRESULT and left out. When the archive cannot
/// be created or written whole, the failure is reported, the archive file is deleted (nothing stale or
/// truncated can be mailed) and the result is false.
bool PackReportFolder(RunContext& context, const std::string& archive, const std::string& folder);
