/*
 * Builds the table that Find probes; the slots point into the tallies' own fileName strings.
 */
#include "report/TallyIndex.h"

TallyIndex::TallyIndex(std::vector<ContentTally>& tallies) {
    // A power of two that is at least 16 and at least twice the count, so some slot is always
    // free: 20 tallies give 64.
    std::size_t size = 16;
    while (size < tallies.size() * 2)
        size *= 2;
    m_Slots.assign(size, Slot{});
    m_nMask = size - 1;
    for (std::size_t position = 0; position < tallies.size(); ++position) {
        const std::string& name = tallies[position].fileName;
        if (name.empty() || Find(name) >= 0)
            continue;  // a later tally of the same file name never receives plays
        std::uint64_t hash = Hash(name);
        std::uint64_t i = hash & m_nMask;
        while (m_Slots[i].name)
            i = (i + 1) & m_nMask;
        m_Slots[i] = {name.data(), name.size(), static_cast<std::uint32_t>(hash >> 32),
                      static_cast<std::uint32_t>(position)};
    }
}
