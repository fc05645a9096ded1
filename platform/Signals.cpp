#include "platform/Signals.h"

#include <signal.h>

#include <atomic>

namespace platform {

namespace {

std::atomic<int> g_nStopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch lock-free atomics");

extern "C" void OnStopSignal(int signal) {
    g_nStopSignal.store(signal, std::memory_order_relaxed);
}

}  // namespace

bool InstallStopSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    bool ok = ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    return ::sigaction(SIGPIPE, &ignore, nullptr) == 0 && ok;
}

bool StopRequested() {
    return g_nStopSignal.load(std::memory_order_relaxed) != 0;
}

int StopSignal() {
    return g_nStopSignal.load(std::memory_order_relaxed);
}

}  // namespace platform
