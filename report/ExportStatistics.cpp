/*
 * Builds a report's whole document set in one folder and collects every failure instead of
 * stopping at the first. The period is checked first, and for the by-time view also the bucket
 * length. Then come the content and day pages, then one workbook per content, then the view's
 * summary page and chart images, and last a single Sync of the store. The summary pages name the
 * images with the same extension that SaveImages uses, because both take it from the one
 * ChartImages object, or ".bmp" when there is none.
 */
#include "report/ExportStatistics.h"

#include "platform/LocalTime.h"
#include "report/ReportPeriodCheck.h"
#include "report/StatisticsPages.h"
#include "report/Timeline.h"
#include "report/Workbook.h"

namespace {

using platform::FormatLocalTime;

// Picks the figure the chart shows; both figures arrive as 64-bit integers and become the chart's
// double.
double ChartValue(std::int64_t count, std::int64_t duration, Measure measure) {
    return static_cast<double>(measure == Measure::Duration ? duration : count);
}

// The bar and the pie image of `items`, at `stem` followed by "bar" or "pie" and the extension.
void SaveImages(ChartImages& images, const std::vector<ChartItem>& items, const std::string& stem,
                const std::string& contentId, const std::string& fileName, ExportOutcome& outcome) {
    // Both kinds are attempted even when the bar image fails; each failure becomes its own
    // ChartImage entry carrying the content it belongs to.
    for (ChartKind kind : {ChartKind::Bar, ChartKind::Pie}) {
        std::string path = stem + (kind == ChartKind::Bar ? "bar" : "pie") + images.Extension();
        ReportResult saved = images.Save(kind, items, path);
        if (!saved.Ok())
            outcome.Add(ExportStep::ChartImage, saved, contentId, fileName);
    }
}

}  // namespace

std::string ReportTitle(const ReportPeriod& period, ReportHeading heading) {
    if (heading == ReportHeading::DatesOnly)
        return FormatLocalTime("%Y/%m/%d", period.start) + FormatLocalTime(" ~ %Y/%m/%d", period.end);
    return FormatLocalTime("%Y/%m/%d (%H:%M) ~ ", period.start) +
           FormatLocalTime("%Y/%m/%d (%H:%M)", period.end);
}

ExportOutcome ExportStatistics(const std::string& folder, const std::vector<ContentTally>& tallies,
                               const ReportPeriod& period, const ExportOptions& options) {
    ExportOutcome outcome;
    // Filled by ParseBucketLength only for the by-time view; the by-file view leaves it 0 and
    // never reads it.
    std::int64_t bucketLength = 0;
    if (CheckReportPeriod(period) != PeriodCheck::Ok ||
        (options.view == ReportView::ByTime &&
         !ParseBucketLength(options.bucketCount, options.unit, bucketLength))) {
        // A failed check returns before any folder, page or Sync is touched.
        outcome.Add(ExportStep::Period, {ReportStatus::IncorrectPeriod, folder});
        return outcome;
    }
    DocumentStore& store = options.store ? *options.store : DiskDocuments();
    std::string files = folder + "/" + kReportFilesFolder;
    std::string extension = options.images ? options.images->Extension() : ".bmp";
    std::string title = ReportTitle(period, options.heading);

    WriteContentPages(store, folder, tallies, period, outcome);
    // Stops at the first failed workbook, so the workbooks of later contents are not attempted and
    // only that one failure is listed.
    for (const ContentTally& tally : tallies) {
        ReportResult book = WriteWorkbook(store, folder, tally, period);
        if (!book.Ok()) {
            outcome.Add(ExportStep::Workbook, book, tally.contentId, tally.fileName);
            break;
        }
    }

    if (options.view == ReportView::ByFile) {
        ReportResult summary = WriteSummaryByFile(store, folder, tallies, title, options.measure, extension);
        if (!summary.Ok())
            outcome.Add(ExportStep::Summary, summary);
        if (options.images) {
            // One bar or slice per content, labelled with its content ID; with Measure::Duration a
            // content of 3 plays lasting 90 seconds in all counts as 90.
            std::vector<ChartItem> items;
            for (const ContentTally& tally : tallies)
                items.push_back(
                    {ChartValue(tally.playCount, tally.totalDuration, options.measure), tally.contentId});
            // Empty content ID and file name mark these two images as belonging to the whole set,
            // saved as "bar" and "pie" directly in the files folder.
            SaveImages(*options.images, items, files + "/", {}, {}, outcome);
        }
    } else {
        // Built once and shared by the summary page and the images, so both show the same buckets.
        std::vector<ContentTimeline> timelines;
        timelines.reserve(tallies.size());
        for (const ContentTally& tally : tallies)
            timelines.push_back(BuildContentTimeline(tally, period, bucketLength, options.unit));
        ReportResult summary =
            WriteSummaryByTime(store, folder, timelines, title, options.measure, extension);
        if (!summary.Ok())
            outcome.Add(ExportStep::Summary, summary);
        // Testing images in the loop condition means no iteration at all when no ChartImages was
        // given.
        for (std::size_t i = 0; options.images && i < timelines.size(); ++i) {
            const ContentTimeline& timeline = timelines[i];
            std::string stem = files + "/" + timeline.contentId + "_";
            // The content ID becomes part of a file name, so an ID that is not one safe path
            // element skips only this content's images and the loop goes on.
            if (!IsSafeContentId(timeline.contentId)) {
                outcome.Add(ExportStep::ChartImage, {ReportStatus::UnsafeName, stem}, timeline.contentId,
                            timeline.fileName);
                continue;
            }
            // One bar or slice per bucket, labelled with the bucket's short label.
            std::vector<ChartItem> items;
            for (const TimeBucket& bucket : timeline.buckets)
                items.push_back(
                    {ChartValue(bucket.count, bucket.duration, options.measure), bucket.shortLabel});
            SaveImages(*options.images, items, stem, timeline.contentId, timeline.fileName, outcome);
        }
    }
    // A set that could not be put on disk is not reported as written.
    if (!store.Sync(folder))
        outcome.Add(ExportStep::Summary, {ReportStatus::WriteFailed, folder});
    return outcome;
}
