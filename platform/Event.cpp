/*
 * Wraps a non-blocking eventfd as an auto-reset event: Set adds one to its counter, TryReset reads
 * the whole counter back to zero, and Wait polls until such a read succeeds.
 */
#include "platform/Event.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace platform {

Event::Event() : m_nFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

Event::~Event() {
    if (m_nFd >= 0)
        ::close(m_nFd);
}

void Event::Set() {
    std::uint64_t one = 1;
    while (::write(m_nFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

bool Event::TryReset() {
    std::uint64_t count = 0;
    ssize_t n;
    do {
        n = ::read(m_nFd, &count, sizeof count);
    } while (n < 0 && errno == EINTR);
    return n == sizeof count;
}

bool Event::Wait(int timeoutMs) {
    for (;;) {
        // Another waiter may take the signal after poll reports it, so the loop retries the read
        // before returning true.
        if (TryReset())
            return true;
        pollfd pfd{m_nFd, POLLIN, 0};
        int n = ::poll(&pfd, 1, timeoutMs);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
    }
}

}  // namespace platform
