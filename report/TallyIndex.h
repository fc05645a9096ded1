// Internal: finds the tally of a logged content name in constant time while a billing period is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "report/ReportTypes.h"

/// Maps each file name to the first tally that carries it, the one TallyPlay would find walking the list.
/// The tallies must not be added to or renamed while the index lives.
class TallyIndex {
  public:
    explicit TallyIndex(std::vector<ContentTally>& tallies);

    /// The first tally whose file name equals `name` exactly, or null; an empty name finds nothing.
    ContentTally* Find(std::string_view name) const;

  private:
    static std::uint64_t Hash(std::string_view text);

    std::vector<ContentTally>& m_Tallies;
    std::vector<std::uint32_t> m_Slots;  // open addressing: tally position + 1, 0 = free
    std::uint64_t m_nMask = 0;
};

/// Counts one play of player `playerIndex` (a valid position in tally.players) on `tally`: the profile duration replaces the logged one
/// when it is not 0.
void AddPlay(ContentTally& tally, std::size_t playerIndex, std::int64_t time, std::int32_t duration);
