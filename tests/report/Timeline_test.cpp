/*
 * Tests the bucketing of one content's plays into time slices. ParseBucketLength turns typed text
 * into seconds. BuildTimeline cuts a report period into buckets from its start, counting plays and
 * summing durations, with screen or calendar labels. BuildContentTimeline adds names and totals.
 * CheckReportPeriod limits a period's length and order.
 */
#include "report/Timeline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/ReportPeriodCheck.h"
#include "tests/report/BillingTree.h"

namespace {

using report_test::Local;

// One content "C1" with one player per inner vector, named P1, P2, and so on. playCount and
// totalDuration are summed from the plays.
ContentTally TallyWith(const std::vector<std::vector<PlayRecord>>& players) {
    ContentTally tally;
    tally.contentId = "C1";
    tally.fileName = "c1.mpg";
    for (std::size_t i = 0; i < players.size(); ++i) {
        std::string host = "P";
        host += std::to_string(i + 1);  // (GCC 12 warns falsely about "P" + std::to_string)
        tally.players.push_back({host, players[i]});
        for (const PlayRecord& play : players[i]) {
            ++tally.playCount;
            tally.totalDuration += play.duration;
        }
    }
    return tally;
}

std::vector<std::string> LongLabels(const std::vector<TimeBucket>& buckets) {
    std::vector<std::string> labels;
    for (const TimeBucket& bucket : buckets)
        labels.push_back(bucket.longLabel);
    return labels;
}

TEST(ParseBucketLength, Counts) {
    struct Case {
        const char* text;
        BucketUnit unit;
        bool ok;
        std::int64_t length;
    };
    // Hours stop at 8784 (8785 fails) while 8784 days still pass. Text with no leading digits, a
    // zero, a minus sign or too many digits is rejected.
    const Case cases[] = {
        {"1", BucketUnit::Day, true, 86400},
        {"7", BucketUnit::Day, true, 7 * 86400},
        {"8784", BucketUnit::Hour, true, 8784 * 3600},
        {"8784", BucketUnit::Day, true, 8784LL * 86400},
        {"12abc", BucketUnit::Hour, true, 12 * 3600},  // leading digits, as typed so far
        {"", BucketUnit::Day, false, 0},
        {"0", BucketUnit::Day, false, 0},
        {"8785", BucketUnit::Hour, false, 0},
        {"abc", BucketUnit::Day, false, 0},
        {"-3", BucketUnit::Day, false, 0},
        {"4294967297", BucketUnit::Day, false, 0},  // would wrap to 1 in 32 bits
        {"99999999999999999999999", BucketUnit::Hour, false, 0},
    };
    for (const Case& c : cases) {
        std::int64_t length = 0;
        EXPECT_EQ(ParseBucketLength(c.text, c.unit, length), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(length, c.length) << c.text;
        }
    }
}

TEST(BuildTimeline, DayBucketsFromTheStartWithBothLabelSets) {
    // The period starts 03/01 08:30, so the first 7-day bucket ends just before 03/08 08:30. The
    // play at 08:29:59 counts there (2 plays, 10+20=30 s) and the one at 08:30 falls in the second
    // bucket.
    ContentTally tally = TallyWith({{{Local(2010, 3, 1, 9), 10}, {Local(2010, 3, 8, 8, 29, 59), 20}},
                                    {{Local(2010, 3, 8, 8, 30), 40}, {Local(2010, 3, 15, 9), 80}}});
    ReportPeriod period{Local(2010, 3, 1, 8, 30), Local(2010, 3, 15, 8, 30, 59)};
    std::vector<TimeBucket> screen = BuildTimeline(tally, period, 7 * 86400, BucketUnit::Day, false);
    ASSERT_EQ(screen.size(), 3u);  // the third starts at the period's last minute and reaches past it
    EXPECT_EQ(screen[0].longLabel, "03/01 ~ 03/08\n");
    EXPECT_EQ(screen[0].shortLabel, "03/01");
    EXPECT_EQ(screen[0].count, 2);
    EXPECT_EQ(screen[0].duration, 30);
    EXPECT_EQ(screen[1].count, 1);
    EXPECT_EQ(screen[2].count, 1);
    EXPECT_EQ(screen[2].duration, 80);
    // Calendar labels show the bucket's last day (03/07), not the next bucket's start.
    EXPECT_EQ(LongLabels(BuildTimeline(tally, period, 7 * 86400, BucketUnit::Day, true)),
              (std::vector<std::string>{"2010/03/01 ~ 2010/03/07", "2010/03/08 ~ 2010/03/14",
                                        "2010/03/15 ~ 2010/03/21"}));
    // One-day buckets get a single date, with the newline in screen form and without it in
    // calendar form.
    EXPECT_EQ(LongLabels(BuildTimeline(tally, {period.start, Local(2010, 3, 2, 8, 30)}, 86400,
                                       BucketUnit::Day, false)),
              (std::vector<std::string>{"03/01\n", "03/02\n"}));
    EXPECT_EQ(
        BuildTimeline(tally, {period.start, Local(2010, 3, 2)}, 86400, BucketUnit::Day, true)[0].longLabel,
        "2010/03/01");
}

TEST(BuildTimeline, HourBucketsAndTheLongestCount) {
    // Plays at 08:59:59 and 09:00 straddle the hour boundary and land in separate hourly buckets.
    ContentTally tally = TallyWith({{{Local(2010, 3, 5, 8, 59, 59), 1}, {Local(2010, 3, 5, 9), 2}}});
    ReportPeriod period{Local(2010, 3, 5, 8), Local(2010, 3, 5, 9, 30, 59)};
    std::vector<TimeBucket> buckets = BuildTimeline(tally, period, 3600, BucketUnit::Hour, false);
    ASSERT_EQ(buckets.size(), 2u);
    EXPECT_EQ(buckets[0].longLabel, "03/05 (08:00) ~ 03/05 (09:00)\n");
    EXPECT_EQ(buckets[0].count, 1);
    EXPECT_EQ(buckets[1].duration, 2);
    // Hour labels end at the next bucket's start (10:00) in both label forms.
    EXPECT_EQ(BuildTimeline(tally, period, 3600, BucketUnit::Hour, true)[1].longLabel,
              "2010/03/05 (09:00) ~ 2010/03/05 (10:00)");

    ReportPeriod year{Local(2010, 1, 1), Local(2011, 1, 1, 23, 59, 59)};
    // 8784 hours is 366 days. 2010 has 365, so the one bucket runs from 2010/01/01 to 2011/01/02
    // 00:00 and covers the whole period.
    buckets = BuildTimeline(tally, year, 8784 * 3600, BucketUnit::Hour, true);
    ASSERT_EQ(buckets.size(), 1u);
    EXPECT_EQ(buckets[0].count, 2);
    EXPECT_EQ(buckets[0].longLabel, "2010/01/01 (00:00) ~ 2011/01/02 (00:00)");

    // A zero length, or an hour-sized length given with the day unit, yields no buckets.
    EXPECT_TRUE(BuildTimeline(tally, period, 0, BucketUnit::Hour, true).empty());
    EXPECT_TRUE(BuildTimeline(tally, period, 3600, BucketUnit::Day, true).empty());
}

TEST(BuildTimeline, DayBucketsFollowTheCalendarAcrossDaylightSaving) {
    // In this zone the period crosses a daylight-saving change, so one day is 23 or 25 hours long.
    // Day buckets must step by calendar date at the same clock time, not by 86400 seconds, or a
    // play would drift into a neighbouring bucket.
    report_test::ScopedTimeZone zone(report_test::kCentralEurope);
    struct Case {
        std::int64_t start;
        std::int64_t end;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {Local(2010, 3, 27, 8, 30),
         Local(2010, 3, 29, 8, 30, 59),
         {"2010/03/27", "2010/03/28", "2010/03/29"}},
        {Local(2010, 10, 30, 0, 0), Local(2010, 11, 1, 0, 0, 59), {"2010/10/30", "2010/10/31", "2010/11/01"}},
    };
    for (const Case& c : cases) {
        // One play at each bucket's start by the clock of the period start: each lands in its own bucket.
        std::time_t t = static_cast<std::time_t>(c.start);
        std::tm first{};
        localtime_r(&t, &first);
        std::vector<PlayRecord> plays;
        for (int day = 0; day < 3; ++day)
            plays.push_back({Local(first.tm_year + 1900, first.tm_mon + 1, first.tm_mday + day, first.tm_hour,
                                   first.tm_min),
                             1});
        std::vector<TimeBucket> buckets =
            BuildTimeline(TallyWith({plays}), {c.start, c.end}, 86400, BucketUnit::Day, true);
        EXPECT_EQ(LongLabels(buckets), c.labels);
        for (const TimeBucket& bucket : buckets)
            EXPECT_EQ(bucket.count, 1) << bucket.longLabel;
    }
}

TEST(BuildContentTimeline, CarriesNamesAndTotals) {
    // P2's play has a negative duration, and it is subtracted as is: 5 + (-2) = 3.
    ContentTally tally = TallyWith({{{Local(2010, 3, 5, 9), 5}}, {{Local(2010, 3, 6, 9), -2}}});
    ContentTimeline timeline = BuildContentTimeline(tally, {Local(2010, 3, 5), Local(2010, 3, 6, 23, 59, 59)},
                                                    86400, BucketUnit::Day);
    EXPECT_EQ(timeline.contentId, "C1");
    EXPECT_EQ(timeline.fileName, "c1.mpg");
    EXPECT_EQ(timeline.hostNames, (std::vector<std::string>{"P1", "P2"}));
    EXPECT_EQ(timeline.buckets.size(), 2u);
    EXPECT_EQ(timeline.totalCount, 2);
    EXPECT_EQ(timeline.totalDuration, 3);
}

TEST(CheckReportPeriod, LengthThenOrder) {
    struct Case {
        ReportPeriod period;
        PeriodCheck check;
        const char* message;
    };
    const Case cases[] = {
        {{Local(2010, 3, 5, 8, 30), Local(2010, 3, 5, 8, 30, 59)}, PeriodCheck::Ok, ""},
        {{Local(2010, 1, 1), Local(2011, 1, 2, 23, 59, 59)}, PeriodCheck::Ok, ""},  // 366 days
        {{Local(2010, 1, 1), Local(2011, 1, 3, 0, 0, 59)},
         PeriodCheck::TooLong,
         "The maximum period of report is 366 days."},
        {{Local(2010, 3, 5, 9), Local(2010, 3, 5, 8, 59, 59)}, PeriodCheck::Reversed, "Incorrect period."},
        {{Local(2011, 3, 5), Local(2010, 3, 5)}, PeriodCheck::Reversed, "Incorrect period."},
        {{INT64_MIN, INT64_MAX}, PeriodCheck::TooLong, "The maximum period of report is 366 days."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckReportPeriod(c.period), c.check) << c.period.start << " " << c.period.end;
        EXPECT_STREQ(PeriodCheckMessage(c.check), c.message);
    }
}

}  // namespace
