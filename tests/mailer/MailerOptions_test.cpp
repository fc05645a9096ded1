/*
 * Tests ParseMailerOptions on argument vectors, including how the password is hidden in argv. Also
 * checks that MailerPeriod starts at local midnight, using a zone with daylight saving changes.
 */
#include "mailer/MailerOptions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "mailer/StatisticsReportRun.h"
#include "platform/LocalTime.h"

namespace {

// args is taken by value, so its strings own the buffers that argv points into for the whole call.
// The program name is put first, as a real argv would have it.
MailerOptions Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "quillpost");
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    return ParseMailerOptions(static_cast<int>(argv.size()), argv.data());
}

// The check string is "project|user|password|days|statusPeriod|dur or count". With no options, the
// defaults are 1 day, a period of 15 and measured durations.
TEST(MailerOptionsTest, CommandLinesAsTheScanReadsThem) {
    struct Case {
        std::vector<std::string> args;
        bool valid;
        std::string check;  // a few fields printed
    } cases[] = {
        {{}, false, "|||1|15|dur"},
        {{"-p", "Mall", "-l"}, true, "Mall|||1|15|dur"},
        {{"-p", "Mall", "-l", "-d", "0"}, false, "Mall|||0|15|dur"},
        {{"-p", "Mall", "-l", "-d", "-3"}, false, "Mall|||-3|15|dur"},
        {{"-p", "Mall", "-c", "-d", "500x", "-e", "abc"}, true, "Mall|||500|0|dur"},
        {{"-p", "Mall", "-c", "-r", "COUNT"}, true, "Mall|||1|15|count"},
        {{"-p", "Mall", "-c", "-r", "Duration"}, true, "Mall|||1|15|dur"},
        {{"-p", "Mall", "-c", "-u", "name;pa;ss"}, true, "Mall|name|pa;ss|1|15|dur"},
        {{"-p", "Mall", "-c", "-u", "name"}, true, "Mall|name||1|15|dur"},
        {{"-p", "A", "-p", "B", "-l", "-x"}, true, "B|||1|15|dur"},  // later wins, unknown ignored
        {{"-t", "-l", "-p", "Mall"}, true, "Mall|||1|15|dur"},       // a value is also an option
        {{"-l", "-p"}, false, "|||1|15|dur"},                        // a value missing at the end is empty
    };
    // The arguments are joined into one line so each failure shows which case it came from.
    for (const Case& c : cases) {
        const MailerOptions o = Parse(c.args);
        // In the cases, "500x" reads as 500, "abc" as period 0, and "COUNT" as count mode, so -r
        // ignores letter case. The -u value splits at its first ';', so "name;pa;ss" gives
        // password "pa;ss", and days of 0 or -3 are invalid.
        const std::string check = o.project + "|" + o.user + "|" + o.password + "|" + std::to_string(o.days) +
                                  "|" + std::to_string(o.statusPeriod) + "|" +
                                  (o.measureDurations ? "dur" : "count");
        std::string line;
        for (const std::string& arg : c.args)
            line += arg + " ";
        EXPECT_EQ(o.Valid(), c.valid) << line;
        EXPECT_EQ(check, c.check) << line;
    }
    // -t takes "-l" as its title, and "-l" is still read as an option, so statusReport is also
    // set.
    EXPECT_EQ(Parse({"-t", "-l"}).title, "-l");
    EXPECT_TRUE(Parse({"-t", "-l"}).statusReport);
}

TEST(MailerOptionsTest, PasswordIsWipedFromTheArgumentVector) {
    std::string program = "quillpost", option = "-u", value = "ops;s3cret;x";
    char* argv[] = {program.data(), option.data(), value.data()};
    const MailerOptions options = ParseMailerOptions(3, argv);
    // The password is everything after the first ';', taken before argv is changed.
    EXPECT_EQ(options.password, "s3cret;x");
    // The parser overwrites argv's own buffer, so the password no longer appears in the argument
    // vector.
    EXPECT_STREQ(argv[2], "ops;********");
}

/// Local date and clock of `seconds` in the zone under test.
std::string Local(std::int64_t seconds) {
    return platform::FormatLocalTime("%Y-%m-%d %H:%M:%S", seconds);
}

// The zone is CET/CEST, switching on the last Sunday of March and the last Sunday of October. The
// period starts at local midnight, `days` days back, and ends at the given time or at 23:59:59 the
// day before. Asking for 500 days is capped at 366: 2026-12-06 minus 366 days is 2025-12-05.
TEST(MailerPeriodTest, PeriodStartsAtLocalMidnightAcrossDaylightSavingChanges) {
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    ::tzset();
    struct Case {
        int year, month, day, hour;
        int days;
        bool endYesterday;
        const char* start;
        const char* end;
    } cases[] = {
        {2026, 3, 30, 10, 1, false, "2026-03-29 00:00:00", "2026-03-30 10:00:00"},  // a day of 23 hours
        {2026, 3, 30, 1, 1, true, "2026-03-29 00:00:00", "2026-03-29 23:59:59"},
        {2026, 10, 26, 0, 1, true, "2026-10-25 00:00:00", "2026-10-25 23:59:59"},  // a day of 25 hours
        {2026, 10, 25, 12, 2, false, "2026-10-23 00:00:00", "2026-10-25 12:00:00"},
        {2026, 12, 6, 9, 500, false, "2025-12-05 00:00:00", "2026-12-06 09:00:00"},  // at most 366 days
    };
    for (const Case& c : cases) {
        const ReportPeriod period =
            MailerPeriod(platform::MakeLocalTime(c.year, c.month, c.day, c.hour), c.days, c.endYesterday);
        EXPECT_EQ(Local(period.start), c.start) << c.month << "/" << c.day;
        EXPECT_EQ(Local(period.end), c.end) << c.month << "/" << c.day;
    }
    ::setenv("TZ", "UTC", 1);
    ::tzset();
}

}  // namespace
