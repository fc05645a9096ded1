/*
 * Measures a run from Start on the steady clock. Due allows rate times elapsed seconds, plus one,
 * messages in all, capped by count and by the caller's batch; Finished ends the run at count or
 * duration; WaitMicroseconds sleeps until the next message falls due, at most 10 ms.
 */
#include "tools/playersim/Pacer.h"

#include <algorithm>

namespace playersim {

double Pacer::Elapsed() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_Start).count();
}

bool Pacer::Finished(std::int64_t made) const {
    if (m_Options.count >= 0 && made >= m_Options.count)
        return true;
    return m_Options.duration >= 0 && Elapsed() >= m_Options.duration;
}

std::int64_t Pacer::Due(std::int64_t made, std::int64_t cap) const {
    if (Finished(made))
        return 0;
    std::int64_t limit = m_Options.count >= 0 ? m_Options.count : INT64_MAX;
    if (m_Options.rate > 0) {
        double seconds = Elapsed();
        if (m_Options.duration >= 0)
            seconds = std::min(seconds, m_Options.duration);
        // The +1 lets the first message go at once; at rate 20000 after 0.5 s, 10001 messages are
        // allowed in all.
        limit = std::min(limit, static_cast<std::int64_t>(m_Options.rate * seconds) + 1);
    }
    return std::clamp<std::int64_t>(limit - made, 0, cap);
}

int Pacer::WaitMicroseconds(std::int64_t made) const {
    if (m_Options.rate <= 0)
        return 0;
    double next = static_cast<double>(made) / m_Options.rate;
    double wait = next - Elapsed();
    return wait <= 0 ? 0 : static_cast<int>(std::min(wait, 0.01) * 1e6);
}

}  // namespace playersim
