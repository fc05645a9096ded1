#include "report/ServiceFlush.h"

#include <cstdint>
#include <thread>

#include "platform/Registry.h"
#include "service/PexwellRegistry.h"

using VexNamespace::kPexwellEventKey;
using VexNamespace::kValueIsRunning;
using VexNamespace::kValueWriteFile;

FlushOutcome RequestServiceFlush(const FlushHandshake& handshake) {
    platform::RegistryKey key;
    if (!key.Create(platform::kHiveLocalMachine, kPexwellEventKey))
        return FlushOutcome::NoKey;
    std::uint32_t running = 0;
    if (!key.ReadDword(kValueIsRunning, running) || running != 1 || !key.WriteDword(kValueWriteFile, 1))
        return FlushOutcome::NotRunning;
    // The polls are bounded by count and, should the machine be slow to run them, by the time they would
    // take: whatever happens, the reader goes on within about maxPolls x interval.
    const auto deadline = std::chrono::steady_clock::now() + handshake.maxPolls * handshake.interval;
    for (int poll = 1; poll <= handshake.maxPolls; ++poll) {
        std::uint32_t request = 1;
        // A failed read is one poll like any other: a value that stays unreadable must not hold the
        // reader forever.
        if (key.ReadDword(kValueWriteFile, request) && request == 0)
            return FlushOutcome::Flushed;
        if (poll == handshake.maxPolls || std::chrono::steady_clock::now() >= deadline)
            break;
        if (handshake.sleep)
            handshake.sleep(handshake.interval);
        else
            std::this_thread::sleep_for(handshake.interval);
    }
    key.WriteDword(kValueIsRunning, 0);
    key.WriteDword(kValueWriteFile, 0);
    return FlushOutcome::Silent;
}
