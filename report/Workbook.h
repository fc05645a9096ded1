// Public: the workbook of one content, F/<content ID>.xls: an XML spreadsheet in UTF-16LE with one
// worksheet per day that has plays of the content (hostname, time, content ID, file name, duration,
// description), each closed by a total row.
#pragma once

#include <string>

#include "report/DocumentFile.h"
#include "report/ReportResult.h"
#include "report/ReportTypes.h"

/// Writes the workbook of `tally` into `folder`. UnsafeName when the content ID cannot be one file name
/// (nothing is written), OpenFailed or WriteFailed with the path otherwise; the previous file then
/// stays as it was.
ReportResult WriteWorkbook(DocumentStore& store, const std::string& folder, const ContentTally& tally,
                           const ReportPeriod& period);
