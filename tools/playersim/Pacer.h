// Internal: how many messages a run may have sent by now.
#pragma once

#include <chrono>
#include <cstdint>

#include "tools/playersim/Options.h"

namespace playersim {

/// Spreads a run's messages evenly over time at the requested rate, and ends it after its count or
/// duration, whichever comes first.
class Pacer {
  public:
    explicit Pacer(const Options& options) : m_Options(options) {}

    void Start() { m_Start = std::chrono::steady_clock::now(); }
    double Elapsed() const;
    /// How many more messages are due now, given `made` so far; at most `cap`.
    std::int64_t Due(std::int64_t made, std::int64_t cap) const;
    /// True once no message will be due any more.
    bool Finished(std::int64_t made) const;
    /// Microseconds until the next message is due (0 when one is due now).
    int WaitMicroseconds(std::int64_t made) const;

  private:
    const Options& m_Options;
    std::chrono::steady_clock::time_point m_Start;
};

}  // namespace playersim
