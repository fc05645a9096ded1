// Public: the by-content figures of a report as CSV (RFC 4180: comma-separated, CR LF, fields with a
// comma, quote or line break in double quotes, quotes doubled), UTF-8, for spreadsheets and scripts.
#pragma once

#include <string>
#include <vector>

#include "report/DocumentFile.h"
#include "report/ReportResult.h"
#include "report/ReportTypes.h"

/// A header row "Content ID,Filename,Plays,Seconds" followed by the host names, then one row per tally
/// in order: content ID, file name, play count, total duration and the plays of each player. Replaces
/// `path` only when written whole.
ReportResult WriteStatisticsCsv(const std::string& path, const std::vector<ContentTally>& tallies,
                                DocumentStore& store = DiskDocuments());
