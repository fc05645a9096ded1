// Internal: the command line of quillreport.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "report/ExportStatistics.h"
#include "report/ReportTypes.h"

namespace quillreport {

struct Options {
    std::string project;
    std::string from, to;  // as given: YYYY-MM-DD or YYYY-MM-DDTHH:MM
    ReportView view = ReportView::ByFile;
    std::string bucket = "1";
    BucketUnit unit = BucketUnit::Day;
    Measure measure = Measure::Count;
    std::string out = ".";
    bool status = false;
    std::string csv;  // empty: no CSV
};

/// Parses argv; on a bad command line prints the reason and the usage to standard error and returns false.
bool ParseOptions(int argc, char** argv, Options& options);

/// The local time of a date given as YYYY-MM-DD or YYYY-MM-DDTHH:MM. Without a clock the day starts at
/// 00:00:00 and, as a period end (`end`), ends at 23:59:59; with one, an end takes second 59. Empty when
/// the text is no such date.
std::optional<std::int64_t> ParseDate(const std::string& text, bool end);

}  // namespace quillreport
