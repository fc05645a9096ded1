// Public: the statistics documents of one report in a chosen folder: the content pages with their day
// pages, one workbook per content, Report.html and the chart images. Both reporting programs call it:
// the desktop program with its bitmap images and full headings, the mailer with its JPEG images, dates
// only and the by-time view.
#pragma once

#include <string>
#include <vector>

#include "report/ChartImages.h"
#include "report/DocumentFile.h"
#include "report/ExportOutcome.h"
#include "report/ReportTypes.h"

enum class ReportView { ByFile, ByTime };

/// How Report.html heads the report: "%Y/%m/%d (%H:%M) ~ %Y/%m/%d (%H:%M)" (desktop) or
/// "%Y/%m/%d ~ %Y/%m/%d" (mailer).
enum class ReportHeading { DateAndTime, DatesOnly };

struct ExportOptions {
    ReportView view = ReportView::ByFile;
    Measure measure = Measure::Count;
    ReportHeading heading = ReportHeading::DateAndTime;
    std::string bucketCount = "1";      // by time: the bucket count as typed
    BucketUnit unit = BucketUnit::Day;  // by time
    /// Draws and saves the chart images; its Extension() names them in Report.html. Null: no images
    /// are made and the page names ".bmp" files.
    ChartImages* images = nullptr;
    /// Where the documents go; null means the disk.
    DocumentStore* store = nullptr;
};

/// The report's title: the period as the heading style gives it.
std::string ReportTitle(const ReportPeriod& period, ReportHeading heading);

/// Writes the set into `folder` (which must exist), in this order: content pages and day pages,
/// workbooks, then for by-file Report.html and the images "bar" and "pie" of all contents; for by-time
/// the timelines, Report.html and the images "<content ID>_bar" and "<content ID>_pie" of each content.
/// A failed document does not stop the other steps; each failure is listed with its path. A period
/// that fails the period check, or a by-time bucket count outside 1..8784, writes nothing and gives one
/// failure of step Period with IncorrectPeriod. At the end the set is put on disk at once; when that
/// fails, a WriteFailed of step Summary names the folder.
ExportOutcome ExportStatistics(const std::string& folder, const std::vector<ContentTally>& tallies,
                               const ReportPeriod& period, const ExportOptions& options);
