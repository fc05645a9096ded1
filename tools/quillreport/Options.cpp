/*
 * Turns quillreport's argv into Options and its date texts into local times. ParseOptions takes
 * --help and --status alone and every other option with the next argument as its value. It checks
 * the fixed word choices at once and the required fields at the end. Dates and bucket counts stay
 * as text here and are parsed later by ParseDate and the caller. ParseDate checks the fixed
 * layout, reads the digit fields, fills in a missing clock and rejects days that the calendar
 * rolls over.
 */
#include "tools/quillreport/Options.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/LocalTime.h"

namespace quillreport {

namespace {

const char kUsage[] =
    "usage: quillreport --project NAME --from YYYY-MM-DD[THH:MM] --to YYYY-MM-DD[THH:MM]\n"
    "                   [--by content|time] [--bucket N] [--unit day|hour] [--measure count|duration]\n"
    "                   [--out FOLDER] [--csv FILE]\n"
    "       quillreport --project NAME --status [--from YYYY-MM-DD] [--out FOLDER]\n"
    "Reads the profile store of $QUILL_HOME, asks Pexwell to write out what it buffers, and writes the\n"
    "statistics documents of the project (Report.html, Report_files/, one .xls per content) into FOLDER\n"
    "(default: the current folder); --csv also writes the figures per content as CSV. --status writes the\n"
    "player status text StatusReport.txt of the day instead (default: today).\n";

bool Fail(const char* reason, const char* value) {
    // Prints "quillreport: reason: value", or just the reason when value is null, followed by the
    // usage. Returning false lets callers write return Fail(...).
    std::fprintf(stderr, "quillreport: %s%s%s\n%s", reason, value ? ": " : "", value ? value : "", kUsage);
    return false;
}

// Digits of a fixed count at `text[at]`, or -1.
int Digits(const std::string& text, std::size_t at, std::size_t count) {
    // Also catches a field running past the end. Any non-digit gives -1 as well: "12a4" gives -1,
    // while "1234" gives 1234.
    if (at + count > text.size())
        return -1;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

std::optional<std::int64_t> ParseDate(const std::string& text, bool end) {
    bool withClock = text.size() == 16;
    // The size test comes first, so the separator reads never go past the text. Digits are left to
    // Digits, whose -1 fails the range check below.
    if ((text.size() != 10 && !withClock) || text[4] != '-' || text[7] != '-' ||
        (withClock && (text[10] != 'T' || text[13] != ':')))
        return std::nullopt;
    int year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
    int hour = withClock ? Digits(text, 11, 2) : (end ? 23 : 0);
    int minute = withClock ? Digits(text, 14, 2) : (end ? 59 : 0);
    if (year < 1970 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59)
        return std::nullopt;
    std::int64_t time = platform::MakeLocalTime(year, month, day, hour, minute, end ? 59 : 0);
    if (time == -1)
        return std::nullopt;
    std::tm made = platform::LocalTime(time);
    // MakeLocalTime accepts a day past the month's end but rolls it into the next month, so
    // reading the result back catches it.
    if (made.tm_mday != day || made.tm_mon != month - 1)
        return std::nullopt;  // 31 April and the like
    return time;
}

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            // Exits at once with status 0, even if earlier or later arguments are bad.
            std::exit(0);
        }
        if (arg == "--status") {
            options.status = true;
            continue;
        }
        // Every option except --help and --status reaches this point, so a trailing unknown option
        // gets this message too.
        if (i + 1 >= argc)
            return Fail("missing value or unknown option", arg.c_str());
        std::string value = argv[++i];
        if (arg == "--project") {
            options.project = value;
        } else if (arg == "--from") {
            options.from = value;
        } else if (arg == "--to") {
            options.to = value;
        } else if (arg == "--by") {
            if (value != "content" && value != "time")
                return Fail("--by takes content or time", value.c_str());
            // "content" maps to the ByFile view.
            options.view = value == "time" ? ReportView::ByTime : ReportView::ByFile;
        } else if (arg == "--bucket") {
            options.bucket = value;
        } else if (arg == "--unit") {
            if (value != "day" && value != "hour")
                return Fail("--unit takes day or hour", value.c_str());
            options.unit = value == "hour" ? BucketUnit::Hour : BucketUnit::Day;
        } else if (arg == "--measure") {
            if (value != "count" && value != "duration")
                return Fail("--measure takes count or duration", value.c_str());
            options.measure = value == "duration" ? Measure::Duration : Measure::Count;
        } else if (arg == "--out") {
            options.out = value;
        } else if (arg == "--csv") {
            options.csv = value;
        } else {
            return Fail("unknown option", arg.c_str());
        }
    }
    if (options.project.empty())
        return Fail("--project is required", nullptr);
    if (!options.status && (options.from.empty() || options.to.empty()))
        return Fail("--from and --to are required", nullptr);
    if (options.out.empty())
        return Fail("--out needs a folder", nullptr);
    return true;
}

}  // namespace quillreport
