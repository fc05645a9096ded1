/*
 * Produces the statistics report. The player and content profiles are read, the period is derived
 * from the run time, the project's billing files for that period are tallied, and the by-time
 * documents are exported to the working folder, packed into report.zip and copied. Failed billing
 * files and documents are reported and noted one by one while the run continues. Only a missing
 * log folder or a failed archive stops it.
 */
#include "mailer/StatisticsReportRun.h"

#include <ctime>

#include "mailer/PackReportFolder.h"
#include "mailer/ReadOnlyIni.h"
#include "platform/AsciiCase.h"
#include "platform/LocalTime.h"
#include "profile/IntText.h"
#include "profile/ProfilePaths.h"
#include "report/BillingReader.h"
#include "report/ExportStatistics.h"

namespace {

constexpr int kMaxDays = 366;

std::int64_t LocalMidnight(std::tm day, int daysBack) {
    // tm_mday may drop to zero or below; MakeLocalTime normalizes it, so day 3 minus 5 becomes a
    // day near the end of the previous month.
    day.tm_mday -= daysBack;
    day.tm_hour = day.tm_min = day.tm_sec = 0;
    return platform::MakeLocalTime(day);
}

const char* StepName(ExportStep step) {
    switch (step) {
        case ExportStep::ContentPage:
            return "content page";
        case ExportStep::DayPage:
            return "day page";
        case ExportStep::Workbook:
            return "workbook";
        case ExportStep::Summary:
            return "report page";
        case ExportStep::Period:
            return "period";
        case ExportStep::ChartImage:
            return "chart image";
    }
    // Reached only for a step value outside the listed cases.
    return "document";
}

}  // namespace

ReportPeriod MailerPeriod(std::int64_t now, int days, bool endYesterday) {
    const std::tm today = platform::LocalTime(now);
    ReportPeriod period;
    // With days 1 the period starts at yesterday's midnight, so it covers all of yesterday plus
    // today so far; values above 366 are clamped.
    period.start = LocalMidnight(today, days > kMaxDays ? kMaxDays : days);
    // One second before today's midnight makes yesterday's end inclusive.
    period.end = endYesterday ? LocalMidnight(today, 0) - 1 : now;
    return period;
}

bool StatisticsReportRun(RunContext& context, const MailerOptions& options, ChartImages* images) {
    RunLog& log = *context.log;
    log.PrintAndLog("Generating statistics report");

    std::vector<std::string> players;
    const ReadOnlyIni playerProfile(
        ProfileFilePath(context.programFolder, options.project, ProfileKind::Player));
    // Every section except "summary", in any case, names a player.
    for (const CSectionData& section : playerProfile.Sections())
        if (!platform::EqualsNoCase(section.Name(), "summary"))
            players.push_back(section.Name());
    const ReadOnlyIni contentProfile(
        ProfileFilePath(context.programFolder, options.project, ProfileKind::Content));
    std::vector<_CCONTENT> contents;
    std::string descriptionTitle;
    for (const CSectionData& section : contentProfile.Sections()) {
        // Only the first content_summary section supplies the description title; every other
        // section is a content, kept in file order.
        if (platform::EqualsNoCase(section.Name(), "content_summary")) {
            if (descriptionTitle.empty())
                section.GetString(descriptionTitle, "description1");
            continue;
        }
        _CCONTENT& content = contents.emplace_back();
        content.content_id = section.Name();
        std::string duration;
        section.GetString(content.name, "name");
        section.GetString(duration, "duration");
        section.GetString(content.description1, "description1");
        content.duration = ParseIntText(duration);
    }

    const ReportPeriod period = MailerPeriod(context.now, options.days, options.endYesterday);
    const std::string logFolder = ProjectLogFolder(context, options.project);
    // Checked only after the profiles are read; an empty log_rec_path stops the statistics report
    // and notes a report failure.
    if (logFolder.empty()) {
        log.PrintAndLog("Invalid project name");
        context.Note(RunOutcome::ReportFailure);
        return false;
    }

    std::vector<ContentTally> tallies = MakeTallies(contents, descriptionTitle, players);
    const BillingReadResult read = ReadBillingPeriod(tallies, players, period, logFolder, nullptr);
    // Unread billing files are reported, but the tallies from the readable ones still go into the
    // documents.
    for (const std::string& file : read.unreadFiles) {
        log.PrintAndLog("Error occurred when reading file \"" + file + "\".");
        context.Note(RunOutcome::ReportFailure);
    }

    ExportOptions exportOptions;
    exportOptions.view = ReportView::ByTime;
    exportOptions.measure = options.measureDurations ? Measure::Duration : Measure::Count;
    exportOptions.heading = ReportHeading::DatesOnly;
    // A fixed layout of one-day buckets by time, headed by dates only; only the measure follows
    // the options.
    exportOptions.bucketCount = "1";
    exportOptions.unit = BucketUnit::Day;
    exportOptions.images = images;
    const ExportOutcome exported = ExportStatistics(context.tempFolder, tallies, period, exportOptions);
    for (const ExportFailure& failure : exported.failures) {
        log.PrintAndLog(
            std::string("Error occurred when writing the ") + StepName(failure.step) + " \"" +
            failure.result.path + "\"" +
            (failure.contentId.empty() ? std::string() : " of content \"" + failure.contentId + "\"") + ".");
        context.Note(RunOutcome::ReportFailure);
    }

    const std::string archive = context.tempFolder + "/report.zip";
    // A packing failure ends the run. A failed copy is logged and noted inside CopyToOutputFolder,
    // but this still returns true.
    if (!PackReportFolder(context, archive, context.tempFolder))
        return false;
    if (!context.outputFolder.empty())
        CopyToOutputFolder(context, archive, "report.zip");
    return true;
}
