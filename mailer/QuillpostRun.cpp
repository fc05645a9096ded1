/*
 * Carries one mailer run from argv to an exit status. Options are parsed first, and --help or
 * --version end the run at once. Then the exit mode is checked, the GUI framework started, the
 * current directory locked and the work folder prepared, in that order, each failure ending the
 * run. A RunContext collects the log, folders, run time and first problem while RunSteps writes
 * the reports and mails them. The work folder is removed on every path after it was prepared. The
 * status is the context's outcome in strict mode and 0 otherwise, apart from a bad exit mode or a
 * failed GUI start.
 */
#include "mailer/QuillpostRun.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "mailer/MailReports.h"
#include "mailer/MailerOptions.h"
#include "mailer/RunContext.h"
#include "mailer/RunLog.h"
#include "mailer/StatisticsReportRun.h"
#include "mailer/StatusReportWriter.h"
#include "mailer/WorkFolder.h"
#include "platform/Files.h"
#include "platform/LocalTime.h"
#include "profile/ProfilePaths.h"
#include "report/ServiceFlush.h"
#include "report/charts/GuiStartup.h"
#include "report/charts/MailerChartImages.h"

namespace {

constexpr const char* kWorkFolder = "quilltemp";
constexpr const char* kVersion = "Quillpost 1.0";

constexpr const char* kUsage =
    "Usage: quillpost -p PROJECT (-l | -c) [options]\n"
    "  -p PROJECT   project of the profile store (main_profile.ini in QUILL_HOME or beside the program)\n"
    "  -l           player status report (StatusReport.txt)\n"
    "  -e MINUTES   status period, default 15\n"
    "  -c           statistics report (report.zip)\n"
    "  -d DAYS      statistics period in days back from today, default 1, at most 366\n"
    "  -i           end the statistics period at the end of yesterday\n"
    "  -r count     play counts instead of play durations\n"
    "  -m LIST      recipients, separated by \",\" or \";\"\n"
    "  -s HOST[:PORT]  SMTP server (also [IPv6]:PORT); port 25, or 465 with implicit TLS\n"
    "  -u USER[;PASSWORD]  SMTP credentials (better: QUILLPOST_SMTP_USER and QUILLPOST_SMTP_PASSWORD_FILE)\n"
    "  -t TITLE     subject, followed by the date; default \"Report\"\n"
    "  -o FOLDER    keep a copy in FOLDER/<date>/\n"
    "  --help, --version\n"
    "Environment: QUILLPOST_SMTP_TLS, QUILLPOST_SMTP_CAFILE, QUILLPOST_SMTP_USER, QUILLPOST_SMTP_PASSWORD,\n"
    "QUILLPOST_SMTP_PASSWORD_FILE, QUILLPOST_SMTP_FROM, QUILLPOST_SMTP_AUTH, QUILLPOST_EXIT_STATUS\n"
    "(legacy: always 0; strict: 2 invalid parameters, 3 already running, 4 report failure, 5 archive or\n"
    "attachment failure, 6 connect or TLS failure, 7 authentication failure, 8 message refused).\n"
    "Files: ./quilltemp/ while running, ./outputlog.txt appended.\n";

/// Only the last level is made: the output folder itself must exist.
bool MakeDatedFolder(RunContext& context, const std::string& folder) {
    if (platform::CreateFolder(folder))
        return true;
    context.log->PrintAndLog("Error occurred when creating folder \"" + folder +
                             "\": " + std::strerror(errno) + ".");
    context.Note(RunOutcome::ReportFailure);
    return false;
}

void WriteBanner(RunLog& log, std::int64_t now) {
    // A rule of 54 characters, 52 dashes between two asterisks, with the time line below it
    // indented 17 spaces.
    const std::string rule = "*" + std::string(52, '-') + "*";
    log.WriteOutputLog("\n" + rule);
    log.WriteOutputLog(std::string(17, ' ') + platform::FormatLocalTime("%H:%M  %d/%b/%Y", now));
    log.WriteOutputLog(rule + "\n");
}

/// The reports and the mail; the context records how far it got.
void RunSteps(RunContext& context, const MailerOptions& options, const std::string& dayStamp) {
    // A failed status report ends the run before the statistics report and the mail.
    if (options.statusReport && !StatusReportWriter(context, options.project, options.statusPeriod))
        return;
    if (options.statisticsReport) {
        // The chart images live only for the statistics step.
        MailerChartImages images;
        if (!StatisticsReportRun(context, options, &images))
            return;
    }
    // Checked after the reports, so they are still written and copied to the output folder; this
    // stop notes no outcome.
    if (options.server.empty() || options.recipients.empty()) {
        context.log->Print("Please enter SMTP server and recipient.");
        return;
    }
    MailReports(context, options, dayStamp);
}

}  // namespace

int RunQuillpost(int argc, char** argv) {
    // Read once: every date and period of the run derives from this value.
    const std::int64_t now = std::time(nullptr);
    const MailerOptions options = ParseMailerOptions(argc, argv);
    // Answered before the environment, lock or work folder is touched; when both are given, --help
    // is printed.
    if (options.help || options.version) {
        std::fputs(options.help ? kUsage : kVersion, stdout);
        if (options.version)
            std::fputs("\n", stdout);
        return 0;
    }
    const char* exitMode = std::getenv("QUILLPOST_EXIT_STATUS");
    const bool strict = exitMode != nullptr && std::strcmp(exitMode, "strict") == 0;
    auto exitStatus = [strict](RunOutcome outcome) { return strict ? static_cast<int>(outcome) : 0; };
    RunLog log;
    // An unset or empty variable means legacy; any other unknown value is refused with status 2
    // even though the mode is not strict.
    if (exitMode != nullptr && *exitMode != '\0' && !strict && std::strcmp(exitMode, "legacy") != 0) {
        log.PrintAndLog("QUILLPOST_EXIT_STATUS must be \"legacy\" or \"strict\".");
        return static_cast<int>(RunOutcome::InvalidParameters);
    }

    std::string guiError;
    const auto application = StartGuiApplication(argc, argv, guiError);
    if (!application) {
        std::fprintf(stderr, "Fatal Error: MFC initialization failed\n%s\n", guiError.c_str());
        return 1;
    }

    CurrentDirectoryLock lock;
    // A lock held by another run and a failed locking attempt both end the run with the
    // already-running outcome, before the work folder is touched.
    switch (lock.Lock()) {
        case CurrentDirectoryLock::Result::Locked:
            break;
        case CurrentDirectoryLock::Result::HeldByAnother:
            log.Alert("Quillpost is already running!");
            return exitStatus(RunOutcome::AlreadyRunning);
        case CurrentDirectoryLock::Result::Failed:
            log.Alert(std::string("The current directory cannot be locked: ") + std::strerror(errno) + ".");
            return exitStatus(RunOutcome::AlreadyRunning);
    }
    if (!PrepareWorkFolder(kWorkFolder, log))
        return exitStatus(RunOutcome::ReportFailure);

    RequestServiceFlush();

    RunContext context;
    context.log = &log;
    // Invalid options still pass through RemoveWorkFolder below and give exit 2 in strict mode.
    if (!options.Valid()) {
        log.Print("Program stopped because invalid parameters. Please check manual.");
        context.Note(RunOutcome::InvalidParameters);
    } else {
        const std::string dayStamp = platform::FormatLocalTime("%d %b %Y", now);
        context.programFolder = ProgramFolder();
        context.tempFolder = kWorkFolder;
        context.now = now;
        // When the dated folder cannot be made, outputFolder stays empty, so later steps keep no
        // copies; the run goes on with a report failure noted.
        if (!options.outputFolder.empty() && MakeDatedFolder(context, options.outputFolder + "/" + dayStamp))
            context.outputFolder = options.outputFolder + "/" + dayStamp;
        WriteBanner(log, now);
        RunSteps(context, options, dayStamp);
    }
    // Reached on every path after PrepareWorkFolder succeeded, whatever the steps did.
    RemoveWorkFolder(kWorkFolder);
    return exitStatus(context.outcome);
}
