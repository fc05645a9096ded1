// Internal: what playersim's players say, and the tally of what was sent.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tools/playersim/Options.h"

namespace playersim {

/// Makes the bodies of a run and counts them. Deterministic: message number n of a run with a given seed
/// always has the same player and body, whatever the transport and the pacing.
class Traffic {
  public:
    explicit Traffic(const Options& options);

    int Players() const { return static_cast<int>(m_Names.size()); }
    const std::string& PlayerName(int player) const { return m_Names[player]; }

    /// The body of message number `sequence` (players take turns: its player is sequence % Players()),
    /// counted as sent.
    std::string NextBody(std::int64_t sequence);

    std::int64_t Sent() const { return m_nSent; }
    /// One summary line; with `detailed`, the sums per content and the messages per player follow.
    void Print(std::FILE* out, const char* transport, const std::string& target, double seconds,
               bool detailed) const;

  private:
    struct ContentSums {
        std::int64_t plays = 0, duration = 0, updateSize = 0;
    };

    const Options& m_Options;
    std::vector<std::string> m_Names;
    std::vector<std::int64_t> m_PerPlayer;
    std::map<std::string, ContentSums> m_PerContent;
    std::int64_t m_nSent = 0, m_nBilling = 0, m_nUpdate = 0, m_nOther = 0;
};

/// Play duration (seconds) and update size (bytes) of the content at `index` of the content list.
int ContentDuration(std::size_t index);
int ContentUpdateSize(std::size_t index);

}  // namespace playersim
