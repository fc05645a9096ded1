/*
 * Parses bucket counts and lays a tally's plays into consecutive buckets. BucketBounds gives each
 * bucket's start, and BuildTimeline walks the buckets in order with one cursor per player, so each
 * play is read once; this relies on each player's plays being in time order. BuildContentTimeline
 * runs it with the document labels and sums the totals.
 */
#include "report/Timeline.h"

#include "platform/LocalTime.h"
#include "profile/IntText.h"
#include "report/LocalCalendar.h"

namespace {

constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kHour = 3600;

// Bucket bounds: hour buckets are real hours; day buckets keep the clock time of the start on every
// date, each bound made from the start's fields so that no normalisation drifts from one to the next.
class BucketBounds {
  public:
    BucketBounds(std::int64_t start, std::int64_t length, BucketUnit unit)
        : m_nStart(start), m_nLength(length), m_Unit(unit), m_StartFields(platform::LocalTime(start)) {}

    /// Start of bucket `k` (bucket k ends where k + 1 starts).
    std::int64_t Start(std::int64_t k) const {
        if (m_Unit == BucketUnit::Hour)
            return m_nStart + k * m_nLength;
        // Every day bound is derived from the start's fields, not from the bound before. Example:
        // with a start at 09:00 and 2-day buckets, bucket k starts at 09:00 on the start date plus
        // 2k days, even where a daylight-saving change makes a day 23 or 25 hours long.
        return AfterDays(k * (m_nLength / kDay));
    }

    /// The last date inside day bucket `k`.
    std::int64_t LastDay(std::int64_t k) const { return AfterDays((k + 1) * (m_nLength / kDay) - 1); }

  private:
    // Only tm_mday changes, so the hour and minute stay those of the start; the day may run past
    // the month's end, and MakeLocal receives the fields as they are.
    std::int64_t AfterDays(std::int64_t days) const {
        std::tm fields = m_StartFields;
        fields.tm_mday += static_cast<int>(days);
        return report_calendar::MakeLocal(fields);
    }

    std::int64_t m_nStart;
    std::int64_t m_nLength;
    BucketUnit m_Unit;
    std::tm m_StartFields;
};

bool IsBucketLength(std::int64_t length, BucketUnit unit) {
    std::int64_t unitLength = unit == BucketUnit::Day ? kDay : kHour;
    // Day lengths must be whole days and hour lengths whole hours, 1 to 8784 of them: 172800 is 2
    // Day buckets, while 5400 is no valid Hour length.
    return length > 0 && length % unitLength == 0 && length / unitLength <= kBucketCountMax;
}

}  // namespace

bool ParseBucketLength(std::string_view countText, BucketUnit unit, std::int64_t& length) {
    std::int64_t count = ParseIntText(countText);  // saturates: a huge count stays huge
    if (count < 1 || count > kBucketCountMax)
        return false;
    // At most 8784 × 86400 = 758,937,600 seconds, far inside int64.
    length = count * (unit == BucketUnit::Day ? kDay : kHour);
    return true;
}

std::vector<TimeBucket> BuildTimeline(const ContentTally& tally, const ReportPeriod& period,
                                      std::int64_t bucketLength, BucketUnit unit, bool forExport) {
    std::vector<TimeBucket> buckets;
    if (!IsBucketLength(bucketLength, unit))
        return buckets;
    BucketBounds bounds(period.start, bucketLength, unit);
    const bool spansDays = unit == BucketUnit::Day && bucketLength / kDay >= 2;
    // Cursors persist across buckets, so a play is counted in the first bucket whose end lies
    // after it and never again.
    std::vector<std::size_t> cursors(tally.players.size(), 0);
    std::int64_t start = bounds.Start(0);
    for (std::int64_t k = 0; start <= period.end; ++k) {
        std::int64_t end = bounds.Start(k + 1);
        if (end <= start)
            break;  // a time the C runtime cannot represent: stop rather than loop
        TimeBucket bucket;
        for (std::size_t p = 0; p < tally.players.size(); ++p) {
            const std::vector<PlayRecord>& plays = tally.players[p].plays;
            std::size_t& cursor = cursors[p];
            for (; cursor < plays.size() && plays[cursor].time < end; ++cursor) {
                ++bucket.count;
                bucket.duration += plays[cursor].duration;
            }
        }
        using platform::FormatLocalTime;
        if (unit == BucketUnit::Hour) {
            bucket.longLabel = forExport ? FormatLocalTime("%Y/%m/%d (%H:%M)", start) +
                                               FormatLocalTime(" ~ %Y/%m/%d (%H:%M)", end)
                                         : FormatLocalTime("%m/%d (%H:%M)", start) +
                                               FormatLocalTime(" ~ %m/%d (%H:%M)", end) + "\n";
        } else if (forExport) {
            bucket.longLabel = FormatLocalTime("%Y/%m/%d", start);
            if (spansDays)
                bucket.longLabel += FormatLocalTime(" ~ %Y/%m/%d", bounds.LastDay(k));
        } else {
            bucket.longLabel = FormatLocalTime("%m/%d", start);
            if (spansDays)
                bucket.longLabel += FormatLocalTime(" ~ %m/%d", end);
            bucket.longLabel += "\n";
        }
        bucket.shortLabel = FormatLocalTime("%m/%d", start);
        buckets.push_back(std::move(bucket));
        // The next bucket starts exactly at this end, so the buckets leave no gap and no overlap.
        start = end;
    }
    return buckets;
}

ContentTimeline BuildContentTimeline(const ContentTally& tally, const ReportPeriod& period,
                                     std::int64_t bucketLength, BucketUnit unit) {
    ContentTimeline timeline;
    timeline.contentId = tally.contentId;
    timeline.fileName = tally.fileName;
    for (const PlayerPlays& player : tally.players)
        timeline.hostNames.push_back(player.hostName);
    timeline.buckets = BuildTimeline(tally, period, bucketLength, unit, true);
    // Totals are summed from the buckets, so they agree with the per-bucket figures in the
    // document.
    for (const TimeBucket& bucket : timeline.buckets) {
        timeline.totalCount += bucket.count;
        timeline.totalDuration += bucket.duration;
    }
    return timeline;
}
