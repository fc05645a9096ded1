// Public: reading the billing files of a project's players over a period into the content tallies.
//
// The log tree lies below the project's working folder: billing/<day>/<host name>.txt, with <day> the
// local date formatted "%Y %B %d" (English month name). Reading goes by folder day (one calendar day
// after the other, from the date of the period start to the date of its end), and within a day by player
// in the chosen order, so each player's plays come in ascending time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "profile/ProfileRecords.h"
#include "report/ReportProgress.h"
#include "report/ReportTypes.h"

/// What a read came to. The tallies hold every play read either way; a cancelled read is not reported.
struct BillingReadResult {
    bool cancelled = false;
    /// Day folders that exist but could not be listed, then billing files that exist but could not be
    /// opened or read to their end (a read error is not taken as the end of the file), each in the order
    /// of the days. The plays of a file up to its failure are counted.
    std::vector<std::string> unreadFiles;

    bool Ok() const { return !cancelled && unreadFiles.empty(); }
};

/// The tally list of a report: one ContentTally per chosen content, in the chosen order, with an empty
/// PlayerPlays per chosen player. `descriptionTitle` is description1 of the content profile's summary;
/// an empty one becomes "Description-1". Both reporting programs build their list here.
std::vector<ContentTally> MakeTallies(const std::vector<_CCONTENT>& contents,
                                      const std::string& descriptionTitle,
                                      const std::vector<std::string>& players);

/// Adds every play of the period to `tallies` (built by MakeTallies with the same `players`).
///
/// Per folder day and player: the file is looked up by its exact name, then without regard to ASCII
/// case (each day folder is listed once); a file that an earlier player of the list already resolved to
/// is not read again. Host names the service never writes as a file (empty, ".", "..", with "/", "\" or
/// control characters, LAST_VISIT or SUMMARY in any case) contribute nothing. A missing file or day
/// folder contributes nothing. Within a file: a line of 7 bytes or fewer ends the file, a last line
/// without its line end (a write in progress) is skipped, a "\r" before the "\n" is dropped, a line with
/// its clock out of range is skipped, lines before `period.start` are skipped and the first line after
/// `period.end` ends the file; the rest go through ParseBillingLine and TallyPlay.
///
/// `progress` (may be null) gets SetRange(folder days x players), one Step per (day, player) file begun
/// and a KeepGoing every few thousand lines (and every 50 ms while other threads finish); a false from
/// either cancels the read. It is only ever called on the calling thread.
///
/// Players are read by `threads` threads (0: one per processor, at most 4), the calling thread among
/// them; each player's files are read by one thread in day order, so the result does not depend on the
/// number of threads.
BillingReadResult ReadBillingPeriod(std::vector<ContentTally>& tallies,
                                    const std::vector<std::string>& players, const ReportPeriod& period,
                                    const std::string& workingFolder, ReportProgress* progress,
                                    unsigned threads = 0);

/// Adds one play of player `playerIndex` to the first tally whose file name equals `name` exactly (whole
/// text, case-sensitive; an empty name matches nothing). A tally with a profile duration other than 0
/// counts that duration instead of the logged one. False when no tally matched.
bool TallyPlay(std::vector<ContentTally>& tallies, std::size_t playerIndex, std::string_view name,
               std::int64_t time, std::int32_t duration);

/// True when the service could have written a player file of that host name (see ReadBillingPeriod).
bool IsSafeHostName(std::string_view hostName);

/// The local midnights of the folder days of a period: from the date of `start` to the date of `end`,
/// one calendar day apart (two midnights of a daylight-saving change are 23 or 25 hours apart).
std::vector<std::int64_t> FolderDays(const ReportPeriod& period);
