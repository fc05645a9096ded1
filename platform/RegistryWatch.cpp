#include "platform/RegistryWatch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

constexpr std::uint32_t kChanges =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_ATTRIB | IN_DELETE_SELF;

// Reads every notice queued so far and tells whether one concerns a value or the key itself. Notices about
// the temporary files of RegistryKey::WriteDword (names starting with ".") are no change yet: the value
// changes with the rename that follows, which has its own notice.
bool Drain(int fd) {
    alignas(inotify_event) char buffer[4096];
    bool changed = false;
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return changed;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            const auto* notice = reinterpret_cast<const inotify_event*>(buffer + at);
            if (notice->len == 0 || notice->name[0] != '.')
                changed = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + notice->len);
        }
    }
}

}  // namespace

RegistryWatch::~RegistryWatch() {
    Release();
}

void RegistryWatch::Release() {
    if (m_nFd >= 0)
        ::close(m_nFd);
    m_nFd = -1;
}

bool RegistryWatch::Arm(const RegistryKey& key) {
    Release();
    if (!key.IsOpen())
        return false;
    m_nFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_nFd < 0)
        return false;
    if (::inotify_add_watch(m_nFd, key.Folder().c_str(), kChanges) < 0) {
        Release();
        return false;
    }
    return true;
}

RegistryWatch::Outcome RegistryWatch::Wait(Event& stop) {
    if (m_nFd < 0)
        return Outcome::Failed;
    for (;;) {
        pollfd fds[2] = {{stop.Descriptor(), POLLIN, 0}, {m_nFd, POLLIN, 0}};
        int n = ::poll(fds, 2, -1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Outcome::Failed;
        if (fds[0].revents & POLLIN)
            return Outcome::Stopped;
        if ((fds[1].revents & POLLIN) && Drain(m_nFd))
            return Outcome::Changed;
        if ((fds[0].revents | fds[1].revents) & (POLLERR | POLLNVAL))
            return Outcome::Failed;
    }
}

}  // namespace platform
