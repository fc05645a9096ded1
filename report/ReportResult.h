// Public: what a report operation reports back instead of showing a message. The desktop program turns it
// into its message boxes, the mailer into its log lines.
#pragma once

#include <string>

enum class ReportStatus {
    Ok,
    OpenFailed,       // a file or folder could not be created or opened
    WriteFailed,      // writing or closing failed; the previous file is left as it was
    UnsafeName,       // a name from a profile or log cannot be one file name
    IncorrectPeriod,  // a period or bucket count out of range
    ImageFailed,      // a chart image could not be made (too large, no painter)
    Cancelled,
};

struct ReportResult {
    ReportStatus status = ReportStatus::Ok;
    std::string path;  // the file or folder concerned, when there is one

    bool Ok() const { return status == ReportStatus::Ok; }
};
