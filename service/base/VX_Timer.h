// Public: interval timer on the monotonic clock.
#pragma once

#include <cstdint>

namespace VexNamespace {

/// Measures the seconds between successive readings. Not thread-safe: each timer belongs to one owner.
class VX_Timer {
public:
    VX_Timer();
    virtual ~VX_Timer() = default;

    /// Starts (or restarts) the timer: the next GetDelta measures from now.
    void Start();
    /// Seconds since the previous reading (or since Start); never negative, 0 before the first Start.
    double GetDelta();

private:
    bool m_bStopped = true;
    std::int64_t m_nFrequency;    // counts per second
    std::int64_t m_nLastTime = 0; // counter at the previous reading
};

}  // namespace VexNamespace
