// Public: the player status report of the desktop program as a text file (UTF-8, CR LF): the connection
// summary, then one line per player with the columns padded to their widest cell.
#pragma once

#include <string>
#include <vector>

#include "profile/ProfileRecords.h"
#include "report/DocumentFile.h"
#include "report/ReportResult.h"

/// One player's line: the status list's texts without the status mark.
struct StatusTextRow {
    std::string hostName;
    std::string logTime;
    std::string description1;
    std::string description2;
    std::string description3;
};

/// Writes "Connection Summary:", the summary lines, two empty lines, the header (titles "Hostname",
/// "Log Time" and the player profile's three description titles as stored) and the rows. Widths are
/// counted in UTF-16 units, as the columns were always measured; nothing is cut. The file replaces
/// `path` only when written whole.
ReportResult ExportStatusText(const std::string& path, const std::vector<std::string>& summaryLines,
                              const std::vector<StatusTextRow>& rows, const ProfileSummary& titles,
                              DocumentStore& store = DiskDocuments());
