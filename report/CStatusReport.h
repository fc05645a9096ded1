// Public: player status: which players of a project were heard from recently enough on a chosen day.
//
// The service keeps, per day, log/<day>/LAST_VISIT.TXT: section "last_visit", one key per player, the
// clock time "%H:%M:%S" of its latest message that day. A player counts as connected when that time plus
// the status period reaches the current time (chosen day is today) or midnight (any other day).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "profile/ProfileRecords.h"

/// The longest status period, in minutes (one week).
inline constexpr int kStatusPeriodMax = 10080;

/// What is asked for one player.
struct StatusQuery {
    std::string hostName;
    std::string dayFolder;      // the chosen day, "%Y %B %d"
    std::string lastVisitPath;  // working folder + "/log/" + day folder + "/LAST_VISIT.TXT"
    int year = 0;               // two digits, as "%y" gives it
    int month = 0;              // 1-12
    int day = 0;                // 1-31
    int period = 0;             // minutes, 0..10080
};

/// The answer for one player.
struct PlayerStatus {
    std::string logTime;  // as found in the file, or " " when the player is not in it
    bool connected = false;
};

/// One disconnected player, with its profile descriptions.
struct _FAIL_CLIENT {
    std::string logTime;
    std::string hostName;
    std::string description1;
    std::string description2;
    std::string description3;
};

/// The status computation. Keeps no state between calls; "now" is injectable for tests.
class CStatusReport {
  public:
    /// `now` gives seconds since 1970; empty means the system clock. It is asked once per decision.
    explicit CStatusReport(std::function<std::int64_t()> now = {});
    virtual ~CStatusReport();

    /// The rule: visit hour and minute from `logTime` (integers before the first ":" and between the first
    /// and second; a text without ":" reads as 00:00). Chosen day today (two-digit year, month and day of
    /// now, local time): connected while now, in minutes since midnight, is at most the visit's plus the
    /// period. Another day: connected when the visit plus the period reaches midnight.
    virtual bool IsStillConnected(const std::string& logTime, const StatusQuery& query) const;
    /// status.logTime = ReadLastVisit; "0" (no entry, no file) gives " " and disconnected, anything else
    /// IsStillConnected. Always true.
    virtual bool EvaluatePlayer(const StatusQuery& query, PlayerStatus& status) const;
    /// The player's value in section "last_visit" of the query's file, keys compared without regard to
    /// case, at most 99 bytes; "0" when the file, section or key is absent.
    virtual std::string ReadLastVisit(const StatusQuery& query) const;

    std::int64_t Now() const;

  private:
    std::function<std::int64_t()> m_Now;
};

/// The query of one player for the chosen `day` (any time on that local date). The last-visit path uses
/// the spelling found on disk when the day folder or the file exist under another letter case.
StatusQuery MakeStatusQuery(const std::string& hostName, const std::string& workingFolder, std::int64_t day,
                            int period);

/// The result of one status refresh.
struct StatusRun {
    std::vector<PlayerStatus> statuses;  // one per player, in profile order
    std::vector<_FAIL_CLIENT> failed;    // the players not listed as connected, in profile order
    bool lastVisitExists = false;
    std::vector<std::string> summary;  // the connection summary lines, without line ends
};

/// Computes the status of every player of the profile for `day`. A player is listed as connected only
/// when EvaluatePlayer says so and the last-visit file exists. `period` empty means a refused period:
/// everything is computed as if the file did not exist (every player disconnected). The summary lines:
/// "Number of Players : <n>", "Number of disconnected players : <n>", then per failed player
/// "Disconnected player <k> : <host> <d1> <d2> <d3> " (k from 1; one blank at the end).
/// The caller runs RequestServiceFlush first.
StatusRun RunStatus(const CStatusReport& report, const std::string& workingFolder,
                    const std::vector<_HCONTENT>& players, std::int64_t day, std::optional<int> period);

enum class StatusPeriodCheck {
    Ok,       // `period` holds the value to use and store
    Empty,    // nothing typed: use the stored period
    Refused,  // negative, not a number, or above 10080: never stored
};

/// Reads a status period typed by the user: decimal digits only (no sign, no blanks), at most 10080.
StatusPeriodCheck ParseStatusPeriod(std::string_view text, int& period);

/// The message for a refused period: "The maximum number of status period is 10080.".
const char* StatusPeriodMessage();
