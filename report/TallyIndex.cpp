#include "report/TallyIndex.h"

#include <algorithm>
#include <limits>

TallyIndex::TallyIndex(std::vector<ContentTally>& tallies) : m_Tallies(tallies) {
    std::size_t size = 16;
    while (size < tallies.size() * 2)
        size *= 2;
    m_Slots.assign(size, 0);
    m_nMask = size - 1;
    for (std::size_t i = 0; i < tallies.size(); ++i) {
        const std::string& name = tallies[i].fileName;
        if (name.empty() || Find(name))
            continue;  // a later tally of the same file name never receives plays
        std::uint64_t slot = Hash(name) & m_nMask;
        while (m_Slots[slot] != 0)
            slot = (slot + 1) & m_nMask;
        m_Slots[slot] = static_cast<std::uint32_t>(i + 1);
    }
}

ContentTally* TallyIndex::Find(std::string_view name) const {
    if (name.empty())
        return nullptr;
    for (std::uint64_t slot = Hash(name) & m_nMask; m_Slots[slot] != 0; slot = (slot + 1) & m_nMask) {
        ContentTally& tally = m_Tallies[m_Slots[slot] - 1];
        if (tally.fileName == name)
            return &tally;
    }
    return nullptr;
}

// FNV-1a: names are short, and the table is small enough that its quality is plenty.
std::uint64_t TallyIndex::Hash(std::string_view text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash ^ (hash >> 29);
}

void AddPlay(ContentTally& tally, std::size_t playerIndex, std::int64_t time, std::int32_t duration) {
    if (tally.profileDuration != 0)
        duration = static_cast<std::int32_t>(
            std::clamp<std::int64_t>(tally.profileDuration, std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::max()));
    ++tally.playCount;
    tally.totalDuration += duration;
    tally.players[playerIndex].plays.push_back({time, duration});
}
