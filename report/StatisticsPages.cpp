/*
 * Writes the HTML pages of a statistics export through Utf16Document: for each content a page of
 * day links plus one page per day, and the summary Report.html in a by-file or a by-time form.
 * Values from tallies and timelines go through Text, Number or LinkName, while fixed markup and
 * formatted times go through Put. Day pages walk the period with NextMidnight and share one cursor
 * per player, so each play is read once over the whole period. Names built here must match the
 * files the export writes: "<content ID>.html", and the images "bar" and "pie" or "<content
 * ID>_bar" and "<content ID>_pie".
 */
#include "report/StatisticsPages.h"

#include "platform/LocalTime.h"
#include "profile/ProfilePaths.h"
#include "report/LocalCalendar.h"
#include "report/Utf16Document.h"

namespace {

using platform::FormatLocalTime;

// Links inside the pages: the folder's name and a forward slash.
constexpr const char* kLinkFolder = "Report_files/";

// The summary page's start: the report title, the opening of the outer table and its first header
// cells, up to the two chart columns.
void PutSummaryTop(Utf16Document& page, const std::string& title, const char* tableAndHeaders) {
    // Opens the body with the title as an h1, then the caller's table opening and first header
    // cells; PutChartHeaders adds the chart header cells after these.
    page.Put("<body>\n<td>\n\t<h1>").Text(title).Put("</h1>\n</td>\n").Put(tableAndHeaders);
}

void PutChartHeaders(Utf16Document& page, Measure measure) {
    // The measure word names both chart columns, for example "Bar Chart (duration)".
    page.Put("\t\t<th>Bar Chart (").Put(MeasureWord(measure)).Put(")</th>\n");
    page.Put("\t\t<th>Pie Chart (").Put(MeasureWord(measure)).Put(")</th>\n");
}

void PutHeading(Utf16Document& page, const std::string& contentId, const std::string& fileName) {
    page.Text(contentId).Put(" (").Text(fileName).Put(")");
}

}  // namespace

bool IsSafeContentId(const std::string& contentId) {
    // The rule for one path element is the project folders' rule.
    return IsSafeProjectName(contentId);
}

std::int64_t NextMidnight(std::int64_t time) {
    // One calendar day later at the same clock time, then that date's midnight, so a 23- or
    // 25-hour day still steps to exactly the next date.
    std::int64_t next = report_calendar::Midnight(report_calendar::AddDays(time, 1));
    return next > time ? next : time + 86400;  // a time the runtime cannot convert still moves on
}

const char* MeasureWord(Measure measure) {
    return measure == Measure::Duration ? "duration" : "count";
}

ReportResult WriteDayPage(DocumentStore& store, const std::string& path, std::int64_t day,
                          const ContentTally& tally, std::vector<std::size_t>& cursors) {
    Utf16Document page(store, path);
    std::string date = FormatLocalTime("%Y/%m/%d", day);
    page.Put("<body>\n<title>").Text(date).Put("</title>\n<h2>").Text(date).Put("</h2>\n");
    page.Put("\t<table border = \"1\" style = \"width: 750px\">\n\t\t<tr>\n");
    page.Put("\t\t\t<th style=\"width: 93px\">Hostname</th>\n");
    page.Put("\t\t\t<th style=\"width: 43px\">Time</th>\n");
    page.Put("\t\t\t<th style=\"width: 112px\">Content ID</th>\n");
    page.Put("\t\t\t<th style=\"width: 85px\">Filename</th>\n");
    page.Put("\t\t\t<th style=\"width: 48px\">Duration</th>\n");
    page.Put("\t\t\t<th style=\"width: 110px\">").Text(tally.descriptionTitle).Put("</th>\n");
    page.Put("\t\t</tr>\n");

    // Plays before the next local midnight belong to this page.
    std::int64_t nextDay = NextMidnight(day);
    std::int64_t count = 0, total = 0;
    // Each player's cursor starts where the previous day page left it and moves past every play
    // before nextDay, so successive calls over the period read each play once. This needs each
    // player's plays in ascending time. A player without a cursor is skipped.
    for (std::size_t i = 0; i < tally.players.size() && i < cursors.size(); ++i) {
        const PlayerPlays& player = tally.players[i];
        for (std::size_t& at = cursors[i]; at < player.plays.size() && player.plays[at].time < nextDay;
             ++at) {
            const PlayRecord& play = player.plays[at];
            page.Put("\t\t<tr>\n\t\t\t<td>").Text(player.hostName).Put("</td>\n");
            page.Put("\t\t\t<td>").Put(FormatLocalTime("%H:%M:%S", play.time)).Put("</td>\n");
            page.Put("\t\t\t<td>").Text(tally.contentId).Put("</td>\n");
            page.Put("\t\t\t<td>").Text(tally.fileName).Put("</td>\n");
            page.Put("\t\t\t<td>").Number(play.duration).Put("</td>\n");
            page.Put("\t\t\t<td>").Text(tally.description).Put("</td>\n\t\t</tr>\n");
            ++count;
            total += play.duration;
        }
    }
    // The play count sits in the Content ID column and the summed seconds in the Duration column:
    // plays of 30, 30 and 45 seconds give 3 and 105.
    page.Put("\t\t<tr>\n\t\t\t<th>Total:</th>\n\t\t\t<td></td>\n\t\t\t<td>").Number(count).Put("</td>\n");
    page.Put("\t\t\t<td></td>\n\t\t\t<td>").Number(total).Put("</td>\n\t\t\t<td></td>\n\t\t</tr>\n");
    page.Put("\t</table>\n</body>\n");
    // The cursors have already moved past this day's plays, so a page that fails to finish does
    // not shift the plays of later days.
    return page.Finish();
}

void WriteContentPages(DocumentStore& store, const std::string& folder,
                       const std::vector<ContentTally>& tallies, const ReportPeriod& period,
                       ExportOutcome& outcome) {
    // Both the content pages and their day pages go into the files subfolder of `folder`.
    std::string files = folder + "/" + kReportFilesFolder;
    store.MakeFolder(files);  // a failure shows as pages that cannot be opened
    // Days start at the local midnight of the period's first date and run while a midnight is not
    // after period.end: a period from 15:00 to 09:00 the next day gives two day pages.
    std::int64_t firstDay = report_calendar::Midnight(period.start);
    for (const ContentTally& tally : tallies) {
        std::string path = files + "/" + tally.contentId + ".html";
        // An ID that cannot be one file name ends the whole step, so no pages are written for this
        // content or any later one.
        if (!IsSafeContentId(tally.contentId)) {
            outcome.Add(ExportStep::ContentPage, {ReportStatus::UnsafeName, path}, tally.contentId,
                        tally.fileName);
            return;
        }
        Utf16Document page(store, path);
        if (!page.IsOpen()) {
            // The content page could not be created; its Finish result is the failure listed, and
            // later contents are skipped.
            outcome.Add(ExportStep::ContentPage, page.Finish(), tally.contentId, tally.fileName);
            return;
        }
        page.Put("<body>\n<title>");
        PutHeading(page, tally.contentId, tally.fileName);
        page.Put("</title>\n<h2>");
        PutHeading(page, tally.contentId, tally.fileName);
        page.Put("</h2>\n");
        // One read position per player, kept across every day of this content.
        std::vector<std::size_t> cursors(tally.players.size(), 0);
        for (std::int64_t day = firstDay; day <= period.end; day = NextMidnight(day)) {
            std::string suffix = FormatLocalTime("_%Y_%m_%d.html", day);
            // The link writes the ID through LinkName, while the day file is created under the raw
            // ID followed by the same date suffix.
            page.Put("\t<a href=\"").LinkName(tally.contentId).Put(suffix).Put("\">");
            page.Put(FormatLocalTime("%Y-%m-%d", day)).Put("<br/>\n");
            ReportResult dayPage =
                WriteDayPage(store, files + "/" + tally.contentId + suffix, day, tally, cursors);
            // A failed day page is listed, but the walk goes on to the next day.
            if (!dayPage.Ok())
                outcome.Add(ExportStep::DayPage, dayPage, tally.contentId, tally.fileName);
        }
        page.Put("</body>\n");
        ReportResult done = page.Finish();
        // A failure while finishing the content page stops the step just as an open failure does.
        if (!done.Ok()) {
            outcome.Add(ExportStep::ContentPage, done, tally.contentId, tally.fileName);
            return;
        }
    }
}

ReportResult WriteSummaryByFile(DocumentStore& store, const std::string& folder,
                                const std::vector<ContentTally>& tallies, const std::string& title,
                                Measure measure, const std::string& imageExtension) {
    Utf16Document page(store, folder + "/" + kReportPage);
    PutSummaryTop(page, title, "<table border=\"1\">\n\t<tr>\n\t\t<th>List</th>\n");
    PutChartHeaders(page, measure);
    page.Put("\t</tr>\n\t<tr valign=\"TOP\">\n\t\t<td>\n\t\t<table border = \"1\">\n\t\t\t<tr>\n");
    page.Put("\t\t\t\t<th>Filename</th>\n\t\t\t\t<th>Count</th>\n\t\t\t\t<th>Duration</th>\n\t\t\t</tr>\n");
    // Grand totals of all contents, summed from each tally's own play count and duration.
    std::int64_t count = 0, duration = 0;
    for (const ContentTally& tally : tallies) {
        page.Put("\t\t\t<tr>\n\t\t\t\t<td><a href=\"")
            .Put(kLinkFolder)
            .LinkName(tally.contentId)
            .Put(".html\">");
        PutHeading(page, tally.contentId, tally.fileName);
        page.Put("</a>\n\t\t\t\t</td>\n");
        page.Put("\t\t\t\t<td>").Number(tally.playCount).Put("</td>\n");
        page.Put("\t\t\t\t<td>").Number(tally.totalDuration).Put("</td>\n\t\t\t</tr>\n");
        count += tally.playCount;
        duration += tally.totalDuration;
    }
    page.Put("\t\t\t<tr>\n\t\t\t\t<td>Total:</td>\n");
    page.Put("\t\t\t\t<td>").Number(count).Put("</td>\n");
    page.Put("\t\t\t\t<td>").Number(duration).Put("</td>\n\t\t\t</tr>\n\t\t</table>\n\t\t</td>\n");
    // "bar" and "pie" plus the extension match the names the export saves directly in the files
    // folder for the by-file view.
    for (const char* chart : {"bar", "pie"}) {
        page.Put("\t\t<td> <table border=\"1\"> <td> <img src=\"")
            .Put(kLinkFolder)
            .Put(chart)
            .Put(imageExtension);
        page.Put("\"> </td> </table> </td>\n");
    }
    page.Put("\t</tr>\n</table>\n</body>\n");
    return page.Finish();
}

ReportResult WriteSummaryByTime(DocumentStore& store, const std::string& folder,
                                const std::vector<ContentTimeline>& timelines, const std::string& title,
                                Measure measure, const std::string& imageExtension) {
    Utf16Document page(store, folder + "/" + kReportPage);
    PutSummaryTop(
        page, title,
        "<table border = \"1\">\n\t<tr>\n\t\t<th>Filename</th>\n\t\t<th>Hostname</th>\n\t\t<th>List</th>\n");
    PutChartHeaders(page, measure);
    page.Put("\t</tr>\n");
    // One outer row per content: its link, its host names one per line, its bucket table and its
    // two chart images.
    for (const ContentTimeline& timeline : timelines) {
        page.Put("\t<tr valign=\"TOP\">\n\t\t<td>\n\t\t\t<a href=\"")
            .Put(kLinkFolder)
            .LinkName(timeline.contentId);
        page.Put(".html\">");
        PutHeading(page, timeline.contentId, timeline.fileName);
        page.Put("</a>\n\t\t</td>\n\t\t<td>");
        for (const std::string& host : timeline.hostNames)
            page.Text(host).Put("<br/>");
        page.Put("</td>\n\t\t<td><table border = \"1\">\n\t\t\t<tr>\n");
        page.Put("\t\t\t\t<th>Time</th>\n\t\t\t\t<th>Count</th>\n\t\t\t\t<th>Duration</th>\n\t\t\t</tr>\n");
        for (const TimeBucket& bucket : timeline.buckets) {
            page.Put("\t\t\t<tr>\n\t\t\t\t<td>").Text(bucket.longLabel).Put("</td>\n");
            page.Put("\t\t\t\t<td>").Number(bucket.count).Put("</td>\n");
            page.Put("\t\t\t\t<td>").Number(bucket.duration).Put("</td>\n\t\t\t</tr>\n");
        }
        // The two total cells end with a line feed instead of "</td>", as the pages always had them.
        page.Put("\t\t\t<tr>\n\t\t\t\t<td>Total:</td>\n");
        page.Put("\t\t\t\t<td>").Number(timeline.totalCount).Put("\n");
        page.Put("\t\t\t\t<td>").Number(timeline.totalDuration).Put("\n\t\t\t</tr>\n\t\t</table></td>\n");
        // "<content ID>_bar" and "<content ID>_pie" plus the extension match the stem "<content
        // ID>_" under which the export saves each content's images.
        for (const char* chart : {"_bar", "_pie"}) {
            page.Put("\t\t<td> <table border=\"1\"> <td>\n\t\t\t<img src=\"").Put(kLinkFolder);
            page.LinkName(timeline.contentId).Put(chart).Put(imageExtension).Put("\">\n");
            page.Put("\t\t</td> </table> </td>\n");
        }
        page.Put("\t<tr>\n");
    }
    page.Put("</table>\n</body>\n");
    return page.Finish();
}
