/*
 * POSIX file helpers that retry on EINTR. ReplaceFile uses CreateTemporaryBeside and WriteAll to
 * write a uniquely named temporary beside the target. It then copies the old file's permissions,
 * optionally fsyncs, renames the temporary over the target and syncs the folder. On any failure
 * the temporary is unlinked and the errno value is returned.
 */
#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace platform {

namespace {

int OpenRetrying(const char* path, int flags, mode_t mode) {
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// A new file beside `path`; the process id and a counter keep concurrent writers apart, O_EXCL guards
// against a stale file of the same name.
int CreateTemporaryBeside(const std::string& path, std::string& temporary) {
    static std::atomic<unsigned> counter{0};
    // Up to 100 names are tried; only EEXIST moves on to the next, and any other open failure
    // returns -1 with errno set.
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        int fd = OpenRetrying(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Makes a rename in the folder of `path` durable; a failure leaves the new file in place, so it is not
// reported.
void SyncFolderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    // For example, "a/b" gives "a", "/b" gives "/", and "b" gives ".".
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    int fd = OpenRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY, 0);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

std::size_t WriteAll(int fd, const char* data, std::size_t size, int& error) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        // A write that returns zero would loop forever, so it is reported as EIO.
        if (n == 0) {
            error = EIO;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // Returns the bytes written; on a short count `error` holds the errno, otherwise it is left
    // untouched, so callers start it at 0.
    return done;
}

bool CreateFolder(const std::string& path, Links links) {
    if (::mkdir(path.c_str(), 0755) == 0)
        return true;
    // An existing entry counts as success only if it is a folder, checked with or without
    // following links as `links` says.
    return errno == EEXIST && IsFolder(path, links);
}

bool IsFolder(const std::string& path, Links links) {
    struct stat st;
    int result = links == Links::Follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    return result == 0 && S_ISDIR(st.st_mode);
}

std::string FindEntryNoCase(const std::string& folder, std::string_view name) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return {};
    std::string found;
    while (const dirent* entry = ::readdir(dir)) {
        std::string_view entryName(entry->d_name);
        // Comparing lengths first makes strncasecmp over name.size() bytes match whole names only.
        if (entryName.size() != name.size() || ::strncasecmp(entry->d_name, name.data(), name.size()) != 0)
            continue;
        found = entryName;
        if (entryName == name)
            break;  // the exact spelling wins over others
    }
    ::closedir(dir);
    return found;
}

bool ReadWholeFile(const std::string& path, std::string& text, bool createIfMissing, Links links) {
    text.clear();
    // With Links::Refuse, O_NOFOLLOW makes open fail when the last path component is a symbolic
    // link.
    int flags = (createIfMissing ? O_RDONLY | O_CREAT : O_RDONLY) | (links == Links::Refuse ? O_NOFOLLOW : 0);
    int fd = OpenRetrying(path.c_str(), flags, 0644);
    if (fd < 0)
        return false;
    bool ok = true;
    char chunk[16384];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        if (n == 0)
            break;
        text.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    // A read error discards what was read, so callers never see partial text.
    if (!ok)
        text.clear();
    return ok;
}

int ReplaceFile(const std::string& path, std::string_view data, Durability durability) {
    if (path.empty())
        return ENOENT;
    std::string temporary;
    int fd = CreateTemporaryBeside(path, temporary);
    if (fd < 0)
        return errno;
    int error = 0;
    WriteAll(fd, data.data(), data.size(), error);
    struct stat old;
    // When the target exists as a regular file, its mode bits go to the temporary; otherwise the
    // 0644 from creation stays.
    if (error == 0 && ::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode) &&
        ::fchmod(fd, old.st_mode & 07777) != 0)
        error = errno;
    if (error == 0 && durability == Durability::Synced && ::fsync(fd) != 0)
        error = errno;
    // A close error counts only when nothing failed before, and EINTR from close is ignored.
    if (::close(fd) != 0 && error == 0 && errno != EINTR)
        error = errno;
    if (error == 0 && std::rename(temporary.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return error;
    }
    if (durability == Durability::Synced)
        SyncFolderOf(path);
    return 0;
}

}  // namespace platform
