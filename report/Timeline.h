// Public: the by-time view of a tally: its plays laid into buckets of N days or N hours from the period
// start.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "report/ReportTypes.h"

/// The bucket counts a by-time view accepts: 1 to 8784 (366 days of hours).
inline constexpr std::int64_t kBucketCountMax = 8784;

/// The bucket length in seconds for a bucket count typed by the user: the text's decimal value (leading
/// blanks and digits; the rest ignored; none gives 0; far too many digits saturate) times 86400 for Day,
/// 3600 for Hour. False when the count is outside 1..8784: the caller shows "Incorrect period.".
bool ParseBucketLength(std::string_view countText, BucketUnit unit, std::int64_t& length);

/// The buckets of one tally, end to end from period.start while a bucket starts at or before
/// period.end (the last may reach past it). Hour buckets are `bucketLength` seconds long; day buckets
/// are bucketLength / 86400 calendar days, so their bounds keep the clock time of the start across
/// daylight-saving changes. Every play of the tally lies in exactly one bucket (plays are at or after
/// the start). Labels:
///  - screen (forExport false): Hour "%m/%d (%H:%M) ~ %m/%d (%H:%M)\n" (start, end); Day "%m/%d\n", or
///    "%m/%d ~ %m/%d\n" (start, first day after the bucket) for buckets of 2 days or more;
///  - documents: Hour "%Y/%m/%d (%H:%M) ~ %Y/%m/%d (%H:%M)"; Day "%Y/%m/%d", or with 2 days or more
///    "%Y/%m/%d ~ %Y/%m/%d" (start, last day inside the bucket);
///  - short label: the start's "%m/%d".
/// Empty when the length is not a valid bucket length for the unit.
std::vector<TimeBucket> BuildTimeline(const ContentTally& tally, const ReportPeriod& period,
                                      std::int64_t bucketLength, BucketUnit unit, bool forExport);

/// The by-time data of one tally for documents: BuildTimeline with the document labels, plus the
/// content ID, file name, player host names and the totals over the buckets.
ContentTimeline BuildContentTimeline(const ContentTally& tally, const ReportPeriod& period,
                                     std::int64_t bucketLength, BucketUnit unit);
