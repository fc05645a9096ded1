/*
 * Counts distinct player names per local calendar day under one lock. A name already known for its
 * day is admitted, and a new one only while the day holds fewer than the maximum. Days are cached
 * in a small vector and the least recently used one is replaced when it is full. A day new to the
 * cache is first seeded with the names of the .txt files in its log folder.
 */
#include "service/PlayerDayLimit.h"

#include <dirent.h>
#include <strings.h>

#include <algorithm>
#include <ctime>
#include <utility>

#include "platform/Files.h"
#include "platform/LocalTime.h"

namespace VexNamespace {

PlayerDayLimit::PlayerDayLimit(std::string logRoot, std::size_t maxPerDay)
    : m_sLogRoot(std::move(logRoot)), m_nMaxPerDay(maxPerDay) {}

bool PlayerDayLimit::Admits(std::int64_t time, std::string_view player) {
    std::lock_guard<std::mutex> hold(m_Lock);
    Day& day = DayOf(time);
    if (day.players.find(player) != day.players.end())
        return true;
    // A new name is refused once the day is full, including a day that was filled from its folder.
    if (day.players.size() >= m_nMaxPerDay)
        return false;
    day.players.emplace(player);
    return true;
}

PlayerDayLimit::Day& PlayerDayLimit::DayOf(std::int64_t time) {
    // A repeat of the last second looked up reuses that day without converting the time or
    // searching again.
    if (time == m_nLastTime) {
        m_Days[m_nLastDay].lastUse = ++m_nUses;
        return m_Days[m_nLastDay];
    }
    std::tm tm = platform::LocalTime(time);
    auto found = std::find_if(m_Days.begin(), m_Days.end(), [&tm](const Day& day) {
        return day.year == tm.tm_year && day.yearDay == tm.tm_yday;
    });
    if (found == m_Days.end()) {
        if (m_Days.size() >= kDaysKept) {
            // With kDaysKept days already cached, the least recently used one is cleared and
            // reused for the new day.
            found = std::min_element(m_Days.begin(), m_Days.end(),
                                     [](const Day& a, const Day& b) { return a.lastUse < b.lastUse; });
            *found = Day{};
        } else {
            found = m_Days.emplace(m_Days.end());
        }
        found->year = tm.tm_year;
        found->yearDay = tm.tm_yday;
        // The players that already have a file that day count, up to the maximum.
        std::string name = platform::FormatTime("%Y %B %d", tm);
        // The day folder is matched under the log root without regard to case.
        std::string folder = platform::FindEntryNoCase(m_sLogRoot, name);
        if (DIR* dir = folder.empty() ? nullptr : ::opendir((m_sLogRoot + folder).c_str())) {
            while (const dirent* entry = ::readdir(dir)) {
                std::string_view file(entry->d_name);
                // Only names ending in ".txt" in any case, with at least one character before it,
                // count as players; LAST_VISIT.TXT does not.
                if (file.size() <= 4 || ::strcasecmp(entry->d_name + file.size() - 4, ".txt") != 0 ||
                    ::strcasecmp(entry->d_name, "LAST_VISIT.TXT") == 0)
                    continue;
                // Seeding stops at the maximum, so a folder with more files does not push the day
                // above it.
                if (found->players.size() >= m_nMaxPerDay)
                    break;
                found->players.emplace(file.substr(0, file.size() - 4));
            }
            ::closedir(dir);
        }
    }
    found->lastUse = ++m_nUses;
    m_nLastTime = time;
    // Remembers the position, not a pointer: emplace can move the vector's elements.
    m_nLastDay = static_cast<std::size_t>(found - m_Days.begin());
    return *found;
}

}  // namespace VexNamespace
