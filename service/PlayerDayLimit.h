// Internal: the bound on distinct player names per day that the intake takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "service/NameIndex.h"

namespace VexNamespace {

/// Every distinct player name costs a file per writer and day, so remote input could otherwise fill the
/// disk with names. A player is taken on a day when it is already known for that day or fewer than the
/// maximum are; the names of a day are read back from its log folder the first time the day is seen, so a
/// restart does not open the door again.
///
/// Threads: Admits from any thread (one lock).
class PlayerDayLimit {
  public:
    /// `logRoot`: the log writer's folder with trailing "/" (<home>/log/).
    PlayerDayLimit(std::string logRoot, std::size_t maxPerDay);

    /// True if a message of `player` at `time` (seconds since 1970, local days) may be taken.
    bool Admits(std::int64_t time, std::string_view player);
    std::size_t MaxPerDay() const { return m_nMaxPerDay; }

  private:
    struct Day {
        int year = 0;
        int yearDay = 0;
        std::uint64_t lastUse = 0;
        std::unordered_set<std::string, NameHash, std::equal_to<>> players;
    };
    /// Days kept in memory; one beyond them is read back from its folder when it comes again.
    static constexpr std::size_t kDaysKept = 8;

    Day& DayOf(std::int64_t time);

    const std::string m_sLogRoot;
    const std::size_t m_nMaxPerDay;
    std::mutex m_Lock;
    std::vector<Day> m_Days;
    std::uint64_t m_nUses = 0;
    std::int64_t m_nLastTime = -1;  // the seconds m_Days[m_nLastDay] was last looked up for
    std::size_t m_nLastDay = 0;
};

}  // namespace VexNamespace
