/*
 * Turns SIGINT and SIGTERM into two process-wide atomics that the handler writes and the query
 * functions read: the number of the signal, and an eventfd that the handler bumps so that a
 * blocked poll() wakes. The eventfd is made in InstallStopSignalHandlers, so StopDescriptor gives
 * -1 until that has run.
 */
#include "platform/Signals.h"

#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace platform {

namespace {

// 0 means no stop yet; a second signal overwrites the number, and StopRequested stays true.
std::atomic<int> g_nStopSignal{0};
std::atomic<int> g_nStopFd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch lock-free atomics");

extern "C" void OnStopSignal(int signal) {
    g_nStopSignal.store(signal, std::memory_order_relaxed);
    // write() is async-signal-safe; the count is never read, so the descriptor stays readable.
    if (int fd = g_nStopFd.load(std::memory_order_relaxed); fd >= 0) {
        std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(fd, &one, sizeof one);
    }
}

}  // namespace

bool InstallStopSignalHandlers() {
    // The descriptor is made only once even if installation runs again; if eventfd fails, -1 is
    // stored and the handler skips its write.
    if (g_nStopFd.load() < 0)
        g_nStopFd.store(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes the kernel resume interrupted system calls where it can, instead of failing
    // them with EINTR.
    action.sa_flags = SA_RESTART;
    bool ok = ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    // SIGPIPE is ignored even when the SIGINT or SIGTERM setup failed; the result is false if any
    // of the three calls failed.
    return ::sigaction(SIGPIPE, &ignore, nullptr) == 0 && ok;
}

bool StopRequested() {
    return g_nStopSignal.load(std::memory_order_relaxed) != 0;
}

int StopSignal() {
    return g_nStopSignal.load(std::memory_order_relaxed);
}

int StopDescriptor() {
    return g_nStopFd.load(std::memory_order_relaxed);
}

}  // namespace platform
