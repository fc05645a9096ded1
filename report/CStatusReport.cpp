/*
 * Decides which players of a project were heard from recently on a chosen day. MakeStatusQuery
 * turns the day into its folder name, date fields and last-visit path. RunStatus reuses that one
 * query for every player, changing only the host name, and lets EvaluatePlayer read the player's
 * time through ReadLastVisit and judge it with IsStillConnected. RunStatus also collects the
 * players not listed as connected and builds the summary lines from them. ParseStatusPeriod checks
 * a typed period against kStatusPeriodMax.
 */
#include "report/CStatusReport.h"

#include <ctime>
#include <filesystem>

#include "platform/Files.h"
#include "platform/LocalTime.h"
#include "platform/PrivateProfile.h"

namespace {

constexpr std::size_t kLogTimeMax = 99;  // the longest value the last-visit look-up returns

// The leading digits of `text` as an integer (none gives 0), held small enough that minutes never overflow.
int LeadingNumber(std::string_view text) {
    // Digits keep being consumed after the cap, but the value stops growing once it reaches
    // 1000000, so it stays at most 9999999 and hour times 60 fits in an int. For example, "12abc"
    // gives 12 and "" gives 0.
    int value = 0;
    for (std::size_t i = 0; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (value < 1000000)
            value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

CStatusReport::CStatusReport(std::function<std::int64_t()> now) : m_Now(std::move(now)) {}

CStatusReport::~CStatusReport() = default;

std::int64_t CStatusReport::Now() const {
    // An empty injected clock falls back to the system time, so the default-constructed report
    // uses the real clock.
    return m_Now ? m_Now() : static_cast<std::int64_t>(std::time(nullptr));
}

bool CStatusReport::IsStillConnected(const std::string& logTime, const StatusQuery& query) const {
    int visitHour = 0;
    int visitMinute = 0;
    // Only the first colon is looked for; the minute text runs to the end, and LeadingNumber stops
    // at the second colon. For example, "14:05:30" gives hour 14, minute 5 and visit 845.
    std::size_t colon = logTime.find(':');
    if (colon != std::string::npos) {
        visitHour = LeadingNumber(std::string_view(logTime).substr(0, colon));
        visitMinute = LeadingNumber(std::string_view(logTime).substr(colon + 1));
    }
    const int visit = visitHour * 60 + visitMinute;
    // The two-digit year compared here matches how MakeStatusQuery fills query.year. With visit
    // 845 and period 30 on today's date, the player stays connected while now is at most 875
    // minutes, that is until 14:35.
    std::tm now = platform::LocalTime(Now());
    if (now.tm_year % 100 == query.year && now.tm_mon + 1 == query.month && now.tm_mday == query.day)
        return now.tm_hour * 60 + now.tm_min <= visit + query.period;
    // An earlier (or later) day: connected only when the visit plus the period reaches midnight.
    return visit + query.period >= 24 * 60;
}

bool CStatusReport::EvaluatePlayer(const StatusQuery& query, PlayerStatus& status) const {
    status.logTime = ReadLastVisit(query);
    // "0" is the default handed to the profile read, so a missing file, section or key all land
    // here, as does a stored value of exactly "0".
    if (status.logTime == "0") {
        status.logTime = " ";
        status.connected = false;
    } else {
        status.connected = IsStillConnected(status.logTime, query);
    }
    return true;
}

std::string CStatusReport::ReadLastVisit(const StatusQuery& query) const {
    std::string value =
        platform::GetPrivateProfileString("last_visit", query.hostName, "0", query.lastVisitPath);
    if (value.size() > kLogTimeMax)
        value.resize(kLogTimeMax);
    return value;
}

StatusQuery MakeStatusQuery(const std::string& hostName, const std::string& workingFolder, std::int64_t day,
                            int period) {
    std::tm date = platform::LocalTime(day);
    StatusQuery query;
    query.hostName = hostName;
    query.dayFolder = platform::FormatTime("%Y %B %d", date);
    query.year = date.tm_year % 100;
    query.month = date.tm_mon + 1;
    query.day = date.tm_mday;
    query.period = period;
    // The service may have made the folder or the file under another spelling (see the log tree).
    std::string logFolder = workingFolder + "/log/";
    std::string folder = query.dayFolder;
    // The exact spelling is tried first; when no entry of any case is found, the exact name is
    // kept even though that path may not exist.
    if (!platform::IsFolder(logFolder + folder)) {
        std::string found = platform::FindEntryNoCase(logFolder, folder);
        if (!found.empty())
            folder = found;
    }
    std::string fileName = platform::FindEntryNoCase(logFolder + folder, "LAST_VISIT.TXT");
    query.lastVisitPath = logFolder + folder + "/" + (fileName.empty() ? "LAST_VISIT.TXT" : fileName);
    return query;
}

StatusRun RunStatus(const CStatusReport& report, const std::string& workingFolder,
                    const std::vector<_HCONTENT>& players, std::int64_t day, std::optional<int> period) {
    StatusRun run;
    // A refused period (empty optional) builds the query with period 0 and forces lastVisitExists
    // false, so no player is evaluated.
    StatusQuery query = MakeStatusQuery("", workingFolder, day, period.value_or(0));
    std::error_code error;
    // The error_code overload makes a missing or unreadable path give false instead of throwing.
    run.lastVisitExists = period.has_value() && std::filesystem::is_regular_file(query.lastVisitPath, error);
    for (const _HCONTENT& player : players) {
        PlayerStatus status;
        if (run.lastVisitExists) {
            query.hostName = player.hostname;
            report.EvaluatePlayer(query, status);
        } else {
            status.logTime = " ";
        }
        // Without the file, status.connected is still false, so every player lands in the failed
        // list.
        if (!(status.connected && run.lastVisitExists))
            run.failed.push_back({status.logTime, player.hostname, player.description1, player.description2,
                                  player.description3});
        run.statuses.push_back(std::move(status));
    }
    run.summary.push_back("Number of Players : " + std::to_string(players.size()));
    run.summary.push_back("Number of disconnected players : " + std::to_string(run.failed.size()));
    for (std::size_t i = 0; i < run.failed.size(); ++i) {
        const _FAIL_CLIENT& fail = run.failed[i];
        run.summary.push_back("Disconnected player " + std::to_string(i + 1) + " : " + fail.hostName + " " +
                              fail.description1 + " " + fail.description2 + " " + fail.description3 + " ");
    }
    return run;
}

// Checking the limit after each digit keeps the value at most 100809, so it cannot overflow. "-5"
// is refused at the sign and "10081" at its last digit. `period` changes only on Ok.
StatusPeriodCheck ParseStatusPeriod(std::string_view text, int& period) {
    if (text.empty())
        return StatusPeriodCheck::Empty;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return StatusPeriodCheck::Refused;
        value = value * 10 + (c - '0');
        if (value > kStatusPeriodMax)
            return StatusPeriodCheck::Refused;
    }
    period = value;
    return StatusPeriodCheck::Ok;
}

const char* StatusPeriodMessage() {
    return "The maximum number of status period is 10080.";
}
