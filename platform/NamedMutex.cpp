#include "platform/NamedMutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {

NamedMutex::~NamedMutex() {
    Close();
}

void NamedMutex::Close() {
    if (m_nFd >= 0)
        ::close(m_nFd);
    m_nFd = -1;
}

NamedMutex::Result NamedMutex::Create(const char* name) {
    Close();
    if (!name || !*name || std::strchr(name, '/') || std::strcmp(name, ".") == 0 ||
        std::strcmp(name, "..") == 0)
        return Result::Failed;
    std::string folder = "/tmp";
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        folder = runtime;
    std::string path = folder + "/" + name + ".lock";
    // O_NOFOLLOW: in a shared folder such as /tmp the lock file must not be a planted link.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EACCES)
        fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    return Lock(fd);
}

NamedMutex::Result NamedMutex::CreateAt(const std::string& path) {
    Close();
    if (path.empty())
        return Result::Failed;
    // Only the owner can open it (a file left with wider rights is narrowed), so no other user can hold
    // the lock and keep the program out.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::fchmod(fd, 0600);
    return Lock(fd);
}

NamedMutex::Result NamedMutex::Lock(int fd) {
    if (fd < 0)
        return Result::Failed;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        return busy ? Result::AlreadyExists : Result::Failed;
    }
    m_nFd = fd;
    return Result::Created;
}

}  // namespace platform
