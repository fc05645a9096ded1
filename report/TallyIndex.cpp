#include "report/TallyIndex.h"

#include <algorithm>
#include <cstring>
#include <limits>

TallyIndex::TallyIndex(std::vector<ContentTally>& tallies) : m_Tallies(tallies) {
    std::size_t size = 16;
    while (size < tallies.size() * 2)
        size *= 2;
    m_Slots.assign(size, Slot{});
    m_nMask = size - 1;
    for (std::size_t i = 0; i < tallies.size(); ++i) {
        const std::string& name = tallies[i].fileName;
        if (name.empty() || Find(name))
            continue;  // a later tally of the same file name never receives plays
        std::uint64_t hash = Hash(name);
        std::uint64_t slot = hash & m_nMask;
        while (m_Slots[slot].position != 0)
            slot = (slot + 1) & m_nMask;
        m_Slots[slot] = {static_cast<std::uint32_t>(i + 1), static_cast<std::uint32_t>(hash >> 32)};
    }
}

ContentTally* TallyIndex::Find(std::string_view name) const {
    if (name.empty())
        return nullptr;
    std::uint64_t hash = Hash(name);
    std::uint32_t tag = static_cast<std::uint32_t>(hash >> 32);
    for (std::uint64_t slot = hash & m_nMask; m_Slots[slot].position != 0; slot = (slot + 1) & m_nMask) {
        if (m_Slots[slot].tag != tag)
            continue;
        ContentTally& tally = m_Tallies[m_Slots[slot].position - 1];
        if (tally.fileName == name)
            return &tally;
    }
    return nullptr;
}

// Eight bytes at a time (the last word overlaps the one before it), each mixed in by a multiplication:
// names are hashed once per billing line, so this is on the reader's hottest path.
std::uint64_t TallyIndex::Hash(std::string_view text) {
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    const char* p = text.data();
    std::size_t size = text.size();
    std::uint64_t hash = size * kMultiplier;
    auto mix = [&hash](std::uint64_t word) {
        hash = (hash ^ word) * kMultiplier;
        hash ^= hash >> 29;
    };
    if (size >= 8) {
        std::uint64_t word;
        for (std::size_t i = 0; i + 8 < size; i += 8) {
            std::memcpy(&word, p + i, 8);
            mix(word);
        }
        std::memcpy(&word, p + size - 8, 8);
        mix(word);
    } else {
        std::uint64_t word = 0;
        std::memcpy(&word, p, size);
        mix(word);
    }
    return hash;
}

void AddPlay(ContentTally& tally, std::size_t playerIndex, std::int64_t time, std::int32_t duration) {
    if (tally.profileDuration != 0)
        duration = static_cast<std::int32_t>(
            std::clamp<std::int64_t>(tally.profileDuration, std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::max()));
    ++tally.playCount;
    tally.totalDuration += duration;
    std::vector<PlayRecord>& plays = tally.players[playerIndex].plays;
    if (plays.capacity() == 0)
        plays.reserve(64);  // skips the smallest steps of growth: fewer allocations per line
    plays.push_back({time, duration});
}
