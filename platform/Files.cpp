#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace platform {

namespace {

/// Writes all of `size` bytes unless the system refuses; returns what was written, errno in `error`.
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
        if (n == 0) {
            error = EIO;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

int OpenRetrying(const char* path, int flags, mode_t mode) {
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

bool CreateFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0755) == 0)
        return true;
    return errno == EEXIST && IsFolder(path);
}

bool IsFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string FindEntryNoCase(const std::string& folder, std::string_view name) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return {};
    std::string found;
    while (const dirent* entry = ::readdir(dir)) {
        std::string_view entryName(entry->d_name);
        if (entryName.size() != name.size() || ::strncasecmp(entry->d_name, name.data(), name.size()) != 0)
            continue;
        found = entryName;
        if (entryName == name)
            break;  // the exact spelling wins over others
    }
    ::closedir(dir);
    return found;
}

bool ReadWholeFile(const std::string& path, std::string& text, bool createIfMissing) {
    text.clear();
    int fd = OpenRetrying(path.c_str(), createIfMissing ? O_RDONLY | O_CREAT : O_RDONLY, 0644);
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
    if (!ok)
        text.clear();
    return ok;
}

AppendResult AppendToFile(const std::string& path, const char* data, std::size_t size) {
    AppendResult result;
    int fd = OpenRetrying(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0) {
        result.error = errno;
        return result;
    }
    result.written = WriteAll(fd, data, size, result.error);
    if (::close(fd) != 0 && result.error == 0 && errno != EINTR)
        result.error = errno;
    return result;
}

int ReplaceFile(const std::string& path, std::string_view data) {
    std::string temporary = path + ".tmp";
    int fd = OpenRetrying(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return errno;
    int error = 0;
    WriteAll(fd, data.data(), data.size(), error);
    if (::close(fd) != 0 && error == 0 && errno != EINTR)
        error = errno;
    if (error == 0 && std::rename(temporary.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0)
        ::unlink(temporary.c_str());
    return error;
}

}  // namespace platform
