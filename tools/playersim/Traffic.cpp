/*
 * Turns a message number into one body and counts it. NextBody mixes the sequence with the seed
 * shifted left 40 bits into one 64-bit draw. Its low part picks the kind by the billing, update
 * and other shares, and the bits from 20 up pick the content. For other messages, the bits from 40
 * and 50 pick the variant and the temperature. Each call bumps the counters that Print later
 * reads. The shares must sum above zero and the content list must not be empty, as both serve as
 * divisors.
 */
#include "tools/playersim/Traffic.h"

namespace playersim {

namespace {

// Scrambles with xor-shift and multiply rounds so that neighbouring sequence numbers give
// unrelated draws.
std::uint64_t Mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

}  // namespace

int ContentDuration(std::size_t index) {
    // Cycles every 12 entries: index 0 gives 5 s, index 11 gives 60 s, and index 12 gives 5 s
    // again.
    return 5 * static_cast<int>(1 + index % 12);
}

int ContentUpdateSize(std::size_t index) {
    // Grows by 1024 bytes per entry: index 2 gives 3072 bytes.
    return 1024 * static_cast<int>(index + 1);
}

Traffic::Traffic(const Options& options) : m_Options(options), m_PerPlayer(options.players, 0) {
    for (int i = 0; i < options.players; ++i) {
        char number[16];
        // At least four digits: prefix "p" with first player 7 gives "p0007", and numbers past
        // 9999 simply get longer.
        std::snprintf(number, sizeof number, "%04d", options.firstPlayer + i);
        m_Names.push_back(options.prefix + number);
    }
}

std::string Traffic::NextBody(std::int64_t sequence) {
    std::uint64_t draw =
        Mix(static_cast<std::uint64_t>(sequence) ^ (static_cast<std::uint64_t>(m_Options.seed) << 40));
    int shares = m_Options.mixBilling + m_Options.mixUpdate + m_Options.mixOther;
    // With shares 2, 1 and 1 the kind is 0 to 3: 0 and 1 are billing, 2 is an update and 3 is
    // other.
    int kind = static_cast<int>(draw % static_cast<std::uint64_t>(shares));
    std::size_t index = (draw >> 20) % m_Options.contents.size();
    const std::string& content = m_Options.contents[index];
    ++m_nSent;
    ++m_PerPlayer[static_cast<std::size_t>(sequence % Players())];
    if (kind < m_Options.mixBilling) {
        ++m_nBilling;
        ContentSums& sums = m_PerContent[content];
        ++sums.plays;
        sums.duration += ContentDuration(index);
        return "BILLING: " + content + ";" + std::to_string(ContentDuration(index));
    }
    if (kind < m_Options.mixBilling + m_Options.mixUpdate) {
        ++m_nUpdate;
        m_PerContent[content].updateSize += ContentUpdateSize(index);
        return "CONTENT UPDATE SIZE: " + content + ";" + std::to_string(ContentUpdateSize(index));
    }
    ++m_nOther;
    switch ((draw >> 40) % 3) {
        case 0:
            return "STATUS: playing " + content;
        case 1:
            return "HEARTBEAT: ok";
        default:
            return "TEMPERATURE: " + std::to_string(35 + (draw >> 50) % 20);
    }
}

void Traffic::Print(std::FILE* out, const char* transport, const std::string& target, double seconds,
                    bool detailed) const {
    std::fprintf(out,
                 "playersim: sent %lld messages over %s to %s from %d players in %.2f s (%.0f/s): "
                 "billing %lld, content update %lld, other %lld\n",
                 static_cast<long long>(m_nSent), transport, target.c_str(), Players(), seconds,
                 seconds > 0 ? static_cast<double>(m_nSent) / seconds : 0.0,
                 static_cast<long long>(m_nBilling), static_cast<long long>(m_nUpdate),
                 static_cast<long long>(m_nOther));
    if (!detailed)
        return;
    for (const auto& [content, sums] : m_PerContent) {
        std::fprintf(out, "content %s plays %lld duration %lld update size %lld\n", content.c_str(),
                     static_cast<long long>(sums.plays), static_cast<long long>(sums.duration),
                     static_cast<long long>(sums.updateSize));
    }
    for (int i = 0; i < Players(); ++i) {
        std::fprintf(out, "player %s messages %lld\n", m_Names[i].c_str(),
                     static_cast<long long>(m_PerPlayer[i]));
    }
}

}  // namespace playersim
