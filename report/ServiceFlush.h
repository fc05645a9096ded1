// Public: the flush handshake that a reporting program runs right before it reads the log tree.
//
// Over the key SOFTWARE\Norvale\Pexwell\Event under HKEY_LOCAL_MACHINE: when IsRunning is 1 the reader
// sets WriteFile to 1 and polls it until the service has written out everything it buffers and put it
// back to 0. A service that does not answer in time is taken to be gone: both values are set to 0 so that
// the next run does not wait again. Whatever happens, the reader then reads what is on disk.
#pragma once

#include <chrono>
#include <functional>

/// How the handshake waits. The defaults are the ones both programs use; tests shorten or fake them.
struct FlushHandshake {
    /// Reads of WriteFile before the service counts as silent. A failed read counts like any other, so
    /// a value that cannot be read never makes the reader wait without end.
    int maxPolls = 20;
    /// Pause between two polls (there are at most maxPolls - 1 pauses).
    std::chrono::milliseconds interval{100};
    /// Sleeps for the given time; empty means std::this_thread::sleep_for.
    std::function<void(std::chrono::milliseconds)> sleep;
};

/// What the handshake found; the programs only log it.
enum class FlushOutcome {
    NoKey,       // the key could not be opened or created
    NotRunning,  // IsRunning unreadable or not 1, or the request could not be written
    Flushed,     // the service answered: WriteFile went back to 0
    Silent,      // no answer within the polls: IsRunning and WriteFile set to 0
};

/// Runs the handshake. With the defaults it ends within about two seconds (at most 19 pauses of 100 ms,
/// and no poll after maxPolls x interval have passed).
FlushOutcome RequestServiceFlush(const FlushHandshake& handshake = {});
