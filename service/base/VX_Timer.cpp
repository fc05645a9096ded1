/*
 * Implements VX_Timer on std::chrono::steady_clock, taking raw tick counts and dividing them by
 * ticks per second.
 */
#include "service/base/VX_Timer.h"

#include <chrono>

namespace VexNamespace {

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t Now() { return Clock::now().time_since_epoch().count(); }

}  // namespace

// Ticks per second come from the clock's period: a 1/1000000000 period gives 1000000000.
VX_Timer::VX_Timer() : m_nFrequency(Clock::period::den / Clock::period::num) {}

void VX_Timer::Start() {
    m_nLastTime = Now();
    m_bStopped = false;
}

double VX_Timer::GetDelta() {
    if (m_bStopped) return 0.0;
    std::int64_t now = Now();
    std::int64_t delta = now - m_nLastTime;
    m_nLastTime = now;
    if (delta < 0) return 0.0;
    return static_cast<double>(delta) / static_cast<double>(m_nFrequency);
}

}  // namespace VexNamespace
