// Public: what every step of a mailer run shares.
#pragma once

#include <cstdint>
#include <string>

#include "mailer/RunLog.h"

/// How a run ended; with QUILLPOST_EXIT_STATUS=strict these are the exit statuses (1 is the failed
/// start of the drawing framework).
enum class RunOutcome {
    Ok = 0,
    InvalidParameters = 2,
    AlreadyRunning = 3,
    ReportFailure = 4,   // a report, a document, a billing file, the output folder or a copy failed
    ArchiveFailure = 5,  // the archive or an attachment could not be made
    ConnectFailure = 6,  // connect, greeting or TLS
    AuthenticationFailure = 7,
    MessageRefused = 8,
};

/// Filled once at the start of a run. Paths may be relative: they are taken from the current directory.
struct RunContext {
    std::string programFolder;             // main_profile.ini and project/ (ProgramFolder())
    std::string tempFolder = "quilltemp";  // the run's working folder, emptied and owned by this run
    std::string outputFolder;              // the dated output folder; empty: no copies kept
    std::int64_t now = 0;                  // the run time, seconds since 1970; every date derives from it
    RunLog* log = nullptr;
    RunOutcome outcome = RunOutcome::Ok;  // the first problem met

    void Note(RunOutcome problem) {
        if (outcome == RunOutcome::Ok)
            outcome = problem;
    }
};

/// The project's working folder (`log_rec_path` in the main profile); empty when the project has none.
std::string ProjectLogFolder(const RunContext& context, const std::string& project);

/// Copies `source` to outputFolder + "/" + `name`, replacing an existing file atomically (a reader of
/// the output folder sees the old file or the new one, never a part). A failure is printed, logged and
/// noted as a report failure; false then.
bool CopyToOutputFolder(RunContext& context, const std::string& source, const std::string& name);
