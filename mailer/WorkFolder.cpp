/*
 * Gives a run sole use of its working folder. CurrentDirectoryLock holds a non-blocking exclusive
 * flock on the current directory for as long as the object lives. PrepareWorkFolder then replaces
 * whatever stands at the folder's name with a fresh, empty 0700 folder of the effective user, and
 * RemoveWorkFolder deletes it afterwards. Taking the lock first means a second run gets
 * HeldByAnother and does not empty a folder that another run is using.
 */
#include "mailer/WorkFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

CurrentDirectoryLock::~CurrentDirectoryLock() {
    if (m_nFd >= 0)
        ::close(m_nFd);
}

CurrentDirectoryLock::Result CurrentDirectoryLock::Lock() {
    m_nFd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_nFd < 0)
        return Result::Failed;
    if (::flock(m_nFd, LOCK_EX | LOCK_NB) == 0)
        return Result::Locked;
    // Any errno other than EWOULDBLOCK counts as Failed. The descriptor is closed and set back to
    // -1 so that the destructor does not close it again.
    const bool held = errno == EWOULDBLOCK;
    ::close(m_nFd);
    m_nFd = -1;
    return held ? Result::HeldByAnother : Result::Failed;
}

bool PrepareWorkFolder(const std::string& path, RunLog& log) {
    auto fail = [&](const std::string& why) {
        log.PrintAndLog("The working folder \"" + path + "\" cannot be prepared: " + why + ".");
        return false;
    };
    struct stat info {};
    // lstat, not stat: a symbolic link at the name is seen as a link and unlinked, not taken for
    // its target.
    if (::lstat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            if (info.st_uid != ::geteuid())
                return fail("it belongs to another user");
            std::error_code error;
            std::filesystem::remove_all(path, error);  // removes links inside, never what they point to
            if (error)
                return fail(error.message());
        } else if (::unlink(path.c_str()) != 0) {
            return fail(std::strerror(errno));
        }
    } else if (errno != ENOENT) {
        return fail(std::strerror(errno));
    }
    if (::mkdir(path.c_str(), 0700) != 0)
        return fail(std::strerror(errno));
    ::chmod(path.c_str(), 0700);  // whatever the umask
    // What mkdir made may have been swapped meanwhile: check what the name now stands for.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
        (info.st_mode & 0777) != 0700)
        return fail("it is not a private folder of this user");
    return true;
}

void RemoveWorkFolder(const std::string& path) {
    std::error_code ignored;
    // Errors are ignored, so a folder that is already gone is no failure.
    std::filesystem::remove_all(path, ignored);
}
