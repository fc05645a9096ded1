// Internal: finds the tally of a logged content name in constant time while a billing period is read.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "report/ReportTypes.h"

/// Maps each file name to the first tally that carries it, the one TallyPlay would find walking the list.
/// The tallies must not be added to, renamed or moved while the index lives. Find runs once per billing
/// line, so it lives here to be inlined into the reader.
class TallyIndex {
  public:
    explicit TallyIndex(std::vector<ContentTally>& tallies);

    /// The position of the first tally whose file name equals `name` exactly, or -1; an empty name finds
    /// nothing.
    std::ptrdiff_t Find(std::string_view name) const {
        if (name.empty())
            return -1;
        std::uint64_t hash = Hash(name);
        std::uint32_t tag = static_cast<std::uint32_t>(hash >> 32);
        for (std::uint64_t i = hash & m_nMask; m_Slots[i].name; i = (i + 1) & m_nMask) {
            const Slot& slot = m_Slots[i];
            if (slot.tag == tag && slot.size == name.size() && Same(slot.name, name.data(), name.size()))
                return slot.position;
        }
        return -1;
    }

  private:
    struct Slot {
        const char* name = nullptr;  // the tally's file name; null = free
        std::size_t size = 0;
        std::uint32_t tag = 0;  // high bits of the name's hash: most other names fail here
        std::uint32_t position = 0;
    };

    // Names of 8 to 16 bytes, the usual file names, compare as two words.
    static bool Same(const char* a, const char* b, std::size_t size) {
        if (size < 8 || size > 16)
            return std::memcmp(a, b, size) == 0;
        std::uint64_t a1, a2, b1, b2;
        std::memcpy(&a1, a, 8);
        std::memcpy(&b1, b, 8);
        std::memcpy(&a2, a + size - 8, 8);
        std::memcpy(&b2, b + size - 8, 8);
        return ((a1 ^ b1) | (a2 ^ b2)) == 0;
    }

    // Eight bytes at a time (the last word overlaps the one before it), each mixed in by a multiplication.
    static std::uint64_t Hash(std::string_view text) {
        constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
        const char* p = text.data();
        const std::size_t size = text.size();
        std::uint64_t hash = size * kMultiplier;
        auto mix = [&hash](std::uint64_t word) {
            hash = (hash ^ word) * kMultiplier;
            hash ^= hash >> 29;
        };
        std::uint64_t word = 0;
        if (size >= 8) {
            for (std::size_t i = 0; i + 8 < size; i += 8) {
                std::memcpy(&word, p + i, 8);
                mix(word);
            }
            std::memcpy(&word, p + size - 8, 8);
        } else {
            std::memcpy(&word, p, size);
        }
        mix(word);
        return hash;
    }

    std::vector<Slot> m_Slots;  // open addressing, at most half full
    std::uint64_t m_nMask = 0;
};

/// The duration a play of `tally` counts: the profile duration when it is not 0, else the logged one.
inline std::int32_t CountedDuration(const ContentTally& tally, std::int32_t logged) {
    if (tally.profileDuration == 0)
        return logged;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(tally.profileDuration,
                                                              std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}
