// quillreport: the statistics documents or the player status text of one project, from the command
// line. Reads the profile store of $QUILL_HOME (only reads it: nothing there is created or changed), runs
// the flush handshake with Pexwell and writes into the chosen folder. Bad input is refused before
// anything is written: exit status 2; a document that could not be written or a billing file that could
// not be read: exit status 1.
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "profile/CClientProfile.h"
#include "profile/CContentProfile.h"
#include "profile/CProject.h"
#include "profile/ProfilePaths.h"
#include "report/BillingReader.h"
#include "report/CStatusReport.h"
#include "report/ExportStatistics.h"
#include "report/ReportPeriodCheck.h"
#include "report/ServiceFlush.h"
#include "report/StatisticsCsv.h"
#include "report/StatisticsPages.h"
#include "report/StatusText.h"
#include "report/Timeline.h"
#include "report/charts/DesktopChartImages.h"
#include "report/charts/GuiStartup.h"
#include "tools/quillreport/Options.h"

namespace {

namespace fs = std::filesystem;

// Exit codes: the first is for bad input found before anything is written, the second for a
// failure while writing or reading.
constexpr int kBadInput = 2;
constexpr int kFailed = 1;

// The size of the chart area that the images are drawn for (the pie image has it; bar images grow wider
// with the number of bars), and the colour scheme.
constexpr int kChartWidth = 760, kChartHeight = 420, kColorScheme = 1;

// Prints the message alone, without the usage, and gives the bad-input exit code.
int Refuse(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return kBadInput;
}

// Phrases printed after a document path; any status not listed reads "failed".
const char* StatusWords(ReportStatus status) {
    switch (status) {
        case ReportStatus::OpenFailed:
            return "cannot be created";
        case ReportStatus::WriteFailed:
            return "could not be written whole; the previous file is kept";
        case ReportStatus::UnsafeName:
            return "not written: the content ID is not one file name";
        case ReportStatus::ImageFailed:
            return "image could not be made";
        case ReportStatus::IncorrectPeriod:
            return kIncorrectPeriodMessage;
        default:
            return "failed";
    }
}

// The project and its two profiles, read without creating anything.
struct Project {
    _PROJECT_INFO info;
    ProfileSummary playerSummary, contentSummary;
    // WriteStatus pairs players[i] with statuses[i] from RunStatus.
    std::vector<_HCONTENT> players;
    std::vector<_CCONTENT> contents;
};

// Fills `project`, or sets `error` for the caller to print with exit status 2. The error_code
// overloads turn file-system errors into a plain false instead of an exception.
bool LoadProject(const std::string& name, Project& project, std::string& error) {
    std::string folder = ProgramFolder();
    std::string mainProfile = MainProfilePath(folder);
    std::error_code ec;
    if (!fs::is_regular_file(mainProfile, ec)) {
        error = "Invalid project name (no profile store: " + mainProfile + " does not exist)";
        return false;
    }
    // A project without a working folder counts as unknown, because both writers read
    // log_rec_path.
    if (!CProject().GetProject(mainProfile, name, project.info) || project.info.log_rec_path.empty()) {
        error = "Invalid project name (\"" + name + "\" has no working folder in " + mainProfile + ")";
        return false;
    }
    std::string playerPath = ProfileFilePath(folder, name, ProfileKind::Player);
    std::string contentPath = ProfileFilePath(folder, name, ProfileKind::Content);
    for (const std::string& path : {playerPath, contentPath}) {
        if (path.empty() || !fs::is_regular_file(path, ec)) {
            // An empty path means no profile file could be named, so the project name is shown
            // instead.
            error = "Missing profile: " + (path.empty() ? name : path);
            return false;
        }
    }
    // Reading starts only after all three files were found.
    CClientProfile playerProfile;
    playerProfile.ReadSummary(playerPath, project.playerSummary);
    playerProfile.ReadEntries(playerPath, project.players);
    CContentProfile contentProfile;
    contentProfile.ReadSummary(contentPath, project.contentSummary);
    contentProfile.ReadEntries(contentPath, project.contents);
    return true;
}

bool MakeOutFolder(const std::string& out) {
    std::error_code ec;
    // An existing folder is fine. Success is judged by is_directory afterwards, so a plain file of
    // that name fails.
    fs::create_directories(out, ec);
    if (!fs::is_directory(out, ec)) {
        std::fprintf(stderr, "quillreport: the folder %s cannot be created\n", out.c_str());
        return false;
    }
    return true;
}

int WriteStatus(const quillreport::Options& options, const Project& project) {
    // Without --from the day is the current one; with it, ParseDate gives 00:00 of that day.
    std::int64_t day = std::time(nullptr);
    if (!options.from.empty()) {
        std::optional<std::int64_t> from = quillreport::ParseDate(options.from, false);
        if (!from)
            return Refuse("Incorrect date: " + options.from + " (YYYY-MM-DD)");
        day = *from;
    }
    // The date is checked before the folder is made, so a bad date leaves nothing behind.
    if (!MakeOutFolder(options.out))
        return kFailed;
    RequestServiceFlush();
    CStatusReport report;
    StatusRun run =
        RunStatus(report, project.info.log_rec_path, project.players, day, project.info.content_expire);
    std::vector<StatusTextRow> rows;
    for (std::size_t i = 0; i < project.players.size(); ++i) {
        const _HCONTENT& player = project.players[i];
        // The log time stays blank for every player when RunStatus found no last visit.
        rows.push_back({player.hostname, run.lastVisitExists ? run.statuses[i].logTime : std::string(),
                        player.description1, player.description2, player.description3});
    }
    std::string path = options.out + "/StatusReport.txt";
    ReportResult written = ExportStatusText(path, run.summary, rows, project.playerSummary);
    if (!written.Ok()) {
        std::fprintf(stderr, "quillreport: %s %s\n", written.path.c_str(), StatusWords(written.status));
        return kFailed;
    }
    // The summary lines are printed only after the text file was written.
    for (const std::string& line : run.summary)
        std::printf("%s\n", line.c_str());
    std::printf("Status: %s\n", path.c_str());
    return 0;
}

// argc is taken by reference because it is handed on to the GUI start-up.
int WriteStatistics(int& argc, char** argv, const quillreport::Options& options, const Project& project) {
    std::optional<std::int64_t> start = quillreport::ParseDate(options.from, false);
    std::optional<std::int64_t> end = quillreport::ParseDate(options.to, true);
    // Names the first text that failed: a bad --from is shown even when --to is bad too.
    if (!start || !end)
        return Refuse("Incorrect date: " + (start ? options.to : options.from) +
                      " (YYYY-MM-DD or YYYY-MM-DDTHH:MM)");
    ReportPeriod period{*start, *end};
    if (PeriodCheck check = CheckReportPeriod(period); check != PeriodCheck::Ok)
        return Refuse(PeriodCheckMessage(check));
    std::int64_t bucketLength = 0;
    // The bucket count matters only for the time view; for the content view it is not checked.
    if (options.view == ReportView::ByTime && !ParseBucketLength(options.bucket, options.unit, bucketLength))
        return Refuse(std::string(kIncorrectPeriodMessage) + " (bucket count " + options.bucket + ", from 1 to 8784)");

    std::string guiError;
    // The charts need a GUI application, which is started before the folder is made, so its
    // failure leaves no folder.
    std::unique_ptr<QGuiApplication> gui = StartGuiApplication(argc, argv, guiError);
    if (!gui) {
        std::fprintf(stderr, "quillreport: charts cannot be drawn: %s\n", guiError.c_str());
        return kFailed;
    }
    if (!MakeOutFolder(options.out))
        return kFailed;

    std::vector<std::string> players;
    for (const _HCONTENT& player : project.players)
        players.push_back(player.hostname);
    std::vector<ContentTally> tallies =
        MakeTallies(project.contents, project.contentSummary.description1, players);
    // The flush request comes after every check and just before the billing files of the working
    // folder are read.
    RequestServiceFlush();
    BillingReadResult read = ReadBillingPeriod(tallies, players, period, project.info.log_rec_path, nullptr);
    int status = 0;
    // Unreadable billing files do not stop the run: the documents are still written from what was
    // read, and the exit status becomes 1.
    for (const std::string& file : read.unreadFiles) {
        std::fprintf(stderr, "quillreport: %s could not be read to its end; the figures miss its rest\n",
                     file.c_str());
        status = kFailed;
    }

    DesktopChartImages images(QSize(kChartWidth, kChartHeight), kColorScheme);
    ExportOptions exportOptions;
    exportOptions.view = options.view;
    exportOptions.measure = options.measure;
    exportOptions.bucketCount = options.bucket;
    exportOptions.unit = options.unit;
    exportOptions.images = &images;
    // Each failure is reported and sets the exit status to 1; the CSV is still attempted
    // afterwards.
    ExportOutcome outcome = ExportStatistics(options.out, tallies, period, exportOptions);
    for (const ExportFailure& failure : outcome.failures) {
        std::fprintf(stderr, "quillreport: %s %s\n", failure.result.path.c_str(),
                     StatusWords(failure.result.status));
        status = kFailed;
    }
    // The CSV is written from the same tallies as the documents.
    if (!options.csv.empty()) {
        ReportResult csv = WriteStatisticsCsv(options.csv, tallies);
        if (!csv.Ok()) {
            std::fprintf(stderr, "quillreport: %s %s\n", csv.path.c_str(), StatusWords(csv.status));
            status = kFailed;
        }
    }
    // Totals over all contents for the summary line: two contents with 3 and 4 plays give 7.
    std::int64_t plays = 0, seconds = 0;
    for (const ContentTally& tally : tallies) {
        plays += tally.playCount;
        seconds += tally.totalDuration;
    }
    std::printf("%s: %zu contents, %zu players, %lld plays, %lld s\n",
                ReportTitle(period, ReportHeading::DateAndTime).c_str(), tallies.size(), players.size(),
                static_cast<long long>(plays), static_cast<long long>(seconds));
    // Printed even when some documents failed; the path is made absolute from the current folder.
    std::printf("Report: %s\n", fs::absolute(fs::path(options.out) / kReportPage).c_str());
    return status;
}

}  // namespace

// Bad options and an unknown project both end with exit status 2 before any folder is made or any
// flush is requested.
int main(int argc, char** argv) {
    quillreport::Options options;
    if (!quillreport::ParseOptions(argc, argv, options))
        return kBadInput;
    Project project;
    std::string error;
    if (!LoadProject(options.project, project, error))
        return Refuse(error);
    // --status writes the status text and leaves --to and the report options unused.
    return options.status ? WriteStatus(options, project) : WriteStatistics(argc, argv, options, project);
}
