/*
 * Tests the line parsers for billing logs, whose lines read "HH:MM:SS address BILLING:
 * path;duration". ParseBillingLine finds the last record start, takes the name after the last "/"
 * up to the last ";", and reads the duration. ParseClockSeconds reads the leading clock.
 * ParseLineTime places that clock on the date of a given local time. Local and ScopedTimeZone come
 * from the BillingTree test helpers.
 */
#include "report/BillingLine.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "tests/report/BillingTree.h"

namespace {

using report_test::Local;

TEST(ParseBillingLine, NamesAndDurations) {
    struct Case {
        const char* line;
        bool record;
        const char* name;
        std::int32_t duration;
    };
    // The record start needs the blank after the colon, and the name needs a ";". Blanks before
    // the duration are skipped and digits are read up to the first other character, so "12s" gives
    // 12 and "abc" gives 0. Out-of-range values saturate at INT_MAX or INT_MIN. In "x/BILLING:
    // y.mpg" the "/" is the later mark, so the name keeps "BILLING: ".
    const Case cases[] = {
        {"08:15:02 10.0.0.5 BILLING: /media/a/b/spot.mpg;15", true, "spot.mpg", 15},
        {"08:15:02 10.0.0.5 BILLING: spot.mpg;15", true, "spot.mpg", 15},
        {"08:15:02 10.0.0.5 BILLING:spot.mpg;15", false, "", 0},   // no blank after the colon, no path
        {"08:15:02 10.0.0.5 BILLING: spot.mpg 15", false, "", 0},  // no ";"
        {"08:15:02 10.0.0.5 BILLING: ", false, "", 0},             // record start without anything
        {"08:15:02 10.0.0.5 BILLING: spot.mpg;", true, "spot.mpg", 0},
        {"08:15:02 10.0.0.5 BILLING: a;b.mpg;30", true, "a;b.mpg", 30},  // the last ";" ends the name
        {"08:15:02 10.0.0.5 BILLING: /dir/;5", true, "", 5},             // empty name: matches nothing later
        {"08:15:02 10.0.0.5 BILLING: spot.mpg;-7", true, "spot.mpg", -7},
        {"08:15:02 10.0.0.5 BILLING: spot.mpg; 12s", true, "spot.mpg", 12},
        {"08:15:02 10.0.0.5 BILLING: spot.mpg;abc", true, "spot.mpg", 0},
        {"08:15:02 10.0.0.5 BILLING: spot.mpg;99999999999", true, "spot.mpg", INT_MAX},  // saturates
        {"08:15:02 10.0.0.5 BILLING: spot.mpg;-99999999999", true, "spot.mpg", INT_MIN},
        {"08:15:02 10.0.0.5 BILLING: x/BILLING: y.mpg;3", true, "BILLING: y.mpg", 3},  // the last "/" wins
        {"08:15:02 10.0.0.5 BILLING: BILLING: y.mpg;3", true, "y.mpg", 3},  // the last record start wins
    };
    for (const Case& c : cases) {
        // Preset values show what changed; they are compared only when the line is a record.
        std::string_view name = "unchanged";
        std::int32_t duration = -1;
        EXPECT_EQ(ParseBillingLine(c.line, name, duration), c.record) << c.line;
        if (c.record) {
            EXPECT_EQ(name, c.name) << c.line;
            EXPECT_EQ(duration, c.duration) << c.line;
        }
    }
}

// A 5000-byte name comes back whole, with no length cap.
TEST(ParseBillingLine, LongNamesKeepEveryByte) {
    std::string name(5000, 'n');
    name += ".mpg";
    std::string line = "08:15:02 10.0.0.5 BILLING: /m/" + name + ";9";
    std::string_view parsed;
    std::int32_t duration = 0;
    ASSERT_TRUE(ParseBillingLine(line, parsed, duration));
    EXPECT_EQ(parsed, name);
}

TEST(ParseClockSeconds, FieldsAndRanges) {
    struct Case {
        const char* line;
        int seconds;
    };
    // Each field uses only its leading digits, and no digits give 0. Hours must be 0 to 23 and
    // minutes and seconds 0 to 59; anything else, or a line shorter than eight characters, gives
    // -1.
    const Case cases[] = {
        {"08:15:02 x", 8 * 3600 + 15 * 60 + 2},
        {"00:00:00", 0},
        {"23:59:59 x", 86399},
        {"ab:cd:ef x", 0},                  // no digits gives 0
        {"7x:1y:2z x", 7 * 3600 + 60 + 2},  // leading digits only
        {"24:00:00 x", -1},
        {"25:10:00 x", -1},
        {"10:60:00 x", -1},
        {"10:00:60 x", -1},
        {"10:00:0", -1},  // shorter than a clock
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseClockSeconds(c.line), c.seconds) << c.line;
}

TEST(ParseLineTime, LocalTimeOnTheFolderDate) {
    std::int64_t time = 0;
    // Only the date of the folder time is used: 17:40 is dropped and the line's 08:15:02 is put on
    // 5 March.
    ASSERT_TRUE(ParseLineTime("08:15:02 10.0.0.5 BILLING: spot.mpg;15", Local(2010, 3, 5, 17, 40), time));
    EXPECT_EQ(time, Local(2010, 3, 5, 8, 15, 2));
    EXPECT_FALSE(ParseLineTime("25:10:00 10.0.0.5 BILLING: spot.mpg;15", Local(2010, 3, 5), time));

    // On both change days the clock is read in the offset it had at that moment.
    report_test::ScopedTimeZone zone(report_test::kCentralEurope);
    ASSERT_TRUE(ParseLineTime("04:00:00 x", Local(2010, 3, 28), time));
    EXPECT_EQ(time, Local(2010, 3, 28) + 3 * 3600);  // 23-hour day: 04:00 is three hours after midnight
    ASSERT_TRUE(ParseLineTime("04:00:00 x", Local(2010, 10, 31), time));
    EXPECT_EQ(time, Local(2010, 10, 31) + 5 * 3600);  // 25-hour day
    // 01:00 comes before the autumn change on that day, so it is still exactly one hour after
    // midnight.
    ASSERT_TRUE(ParseLineTime("01:00:00 x", Local(2010, 10, 31), time));
    EXPECT_EQ(time, Local(2010, 10, 31) + 3600);
}

}  // namespace
