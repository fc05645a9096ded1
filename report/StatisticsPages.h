// Public: the HTML pages of a statistics report (UTF-16LE, "\n" line ends) in a chosen folder F:
//   F/Report.html                              the summary page, by file or by time
//   F/Report_files/<content ID>.html           a content's links to its day pages
//   F/Report_files/<content ID>_YYYY_MM_DD.html the plays of one content on one day
// Links use "Report_files/" and are quoted and percent-encoded; texts from profiles and logs are
// escaped. Each page replaces the previous one only when it was written whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "report/DocumentFile.h"
#include "report/ExportOutcome.h"
#include "report/ReportTypes.h"

inline constexpr const char* kReportPage = "Report.html";
inline constexpr const char* kReportFilesFolder = "Report_files";

/// A content ID can name files of its own in the chosen folder: one file name, not "." or "..", no
/// "/", NUL or line end. Other IDs take the "cannot be opened" path, so nothing is written elsewhere.
bool IsSafeContentId(const std::string& contentId);

/// Local midnight of the calendar day after the day of `time` (always later than `time`): where one day
/// page or worksheet ends. Days of 23 or 25 hours are still one day.
std::int64_t NextMidnight(std::int64_t time);

/// The words for a measure in the documents: "count" or "duration".
const char* MeasureWord(Measure measure);

/// Creates F/Report_files and, for each tally in order, its content page with one link per day of the
/// period and its day pages. A content page that cannot be written (or an unsafe ID) ends the step; a
/// day page that cannot be written is only that day. Failures are appended to `outcome`.
void WriteContentPages(DocumentStore& store, const std::string& folder,
                       const std::vector<ContentTally>& tallies, const ReportPeriod& period,
                       ExportOutcome& outcome);

/// The day page of `day` (local midnight): the plays of each player before the next midnight, taken
/// from `cursors` (one per player, moved on past the day's plays even when the page fails).
ReportResult WriteDayPage(DocumentStore& store, const std::string& path, std::int64_t day,
                          const ContentTally& tally, std::vector<std::size_t>& cursors);

/// F/Report.html of the by-file view: counts and durations of every tally with their totals, and the
/// two chart images "bar" and "pie" with the given extension (".bmp" or ".jpg").
ReportResult WriteSummaryByFile(DocumentStore& store, const std::string& folder,
                                const std::vector<ContentTally>& tallies, const std::string& title,
                                Measure measure, const std::string& imageExtension);

/// F/Report.html of the by-time view: per content its players, its buckets with their totals and its
/// two images "<content ID>_bar" and "<content ID>_pie".
ReportResult WriteSummaryByTime(DocumentStore& store, const std::string& folder,
                                const std::vector<ContentTimeline>& timelines, const std::string& title,
                                Measure measure, const std::string& imageExtension);
