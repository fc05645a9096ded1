// Public: the statistics records that the billing reader fills and the documents, charts and previews read.
//
// Times are seconds since 1970 (UTC), turned into dates and clock times in the local time zone. Texts are
// UTF-8. Counts and sums are 64-bit: a year of plays of one content can pass 2^31 seconds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// Start and end of a report, both inclusive.
struct ReportPeriod {
    std::int64_t start = 0;
    std::int64_t end = 0;
};

/// One play: when it started and how long it counts.
struct PlayRecord {
    std::int64_t time = 0;
    std::int32_t duration = 0;
};

/// The plays of one content on one player, in the order read (ascending time).
struct PlayerPlays {
    std::string hostName;
    std::vector<PlayRecord> plays;
};

/// One content of the report; `fileName` is what billing lines are matched against.
struct ContentTally {
    std::string fileName;
    std::string contentId;
    std::int64_t profileDuration = 0;   // 0: the logged duration counts
    std::string descriptionTitle;       // "Description-1" when the profile gives none
    std::string description;
    std::int64_t playCount = 0;
    std::int64_t totalDuration = 0;
    std::vector<PlayerPlays> players;   // one per chosen player, in their order
};

/// One time slot of the by-time view.
struct TimeBucket {
    std::string longLabel;
    std::string shortLabel;
    std::int64_t count = 0;
    std::int64_t duration = 0;
};

/// The by-time data of one content, as the documents need it.
struct ContentTimeline {
    std::string contentId;
    std::string fileName;
    std::vector<std::string> hostNames;
    std::vector<TimeBucket> buckets;
    std::int64_t totalCount = 0;
    std::int64_t totalDuration = 0;
};

/// Which figure a chart or an export shows; documents call them "count" and "duration".
enum class Measure { Count, Duration };

enum class BucketUnit { Day, Hour };
