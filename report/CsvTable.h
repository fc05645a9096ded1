// Public: tables written as CSV (RFC 4180: commas, CR LF, fields with a comma, quote or line break in
// double quotes, quotes doubled), UTF-8, replacing the target only when written whole.
#pragma once

#include <string>
#include <vector>

#include "report/DocumentFile.h"
#include "report/ReportResult.h"

/// Writes the rows (texts made valid UTF-8) and replaces `path` only when written whole.
ReportResult WriteCsvRows(const std::string& path, const std::vector<std::vector<std::string>>& rows,
                          DocumentStore& store = DiskDocuments());
