// Public: one whole run of Quillpost, from its command line to its exit status.
#pragma once

/// The program: parses the command line, starts the drawing framework (exit 1 when it cannot), takes
/// the current directory's lock, prepares "quilltemp", asks the service to flush, writes the reports,
/// packs and mails them, copies them to the output folder, removes "quilltemp" and returns the exit
/// status: 0 for every outcome (QUILLPOST_EXIT_STATUS unset or "legacy"), or with "strict" the
/// RunOutcome of the run.
int RunQuillpost(int argc, char** argv);
