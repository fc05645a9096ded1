#include "platform/AppendFileCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform {

namespace {

// Opens (creating) the file for appending without following a symbolic link, neither in place of the
// file nor in place of its folder: whoever can write into the tree must not redirect the bytes.
int OpenNoLinks(const std::string& path) {
    constexpr int kFlags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW;
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ::open(path.c_str(), kFlags, 0644);
    std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0)
        return -1;
    int fd = ::openat(folderFd, path.c_str() + slash + 1, kFlags, 0644);
    int error = errno;
    ::close(folderFd);
    errno = error;
    return fd;
}

}  // namespace

AppendFileCache::AppendFileCache(std::size_t capacity) : m_nCapacity(std::max<std::size_t>(capacity, 1)) {}

AppendFileCache::~AppendFileCache() {
    CloseAll();
}

void AppendFileCache::CloseAll() {
    for (auto& [path, entry] : m_Open)
        ::close(entry.fd);
    m_Open.clear();
}

void AppendFileCache::CloseLeastRecentlyUsed() {
    auto oldest = std::min_element(m_Open.begin(), m_Open.end(), [](const auto& a, const auto& b) {
        return a.second.lastUse < b.second.lastUse;
    });
    ::close(oldest->second.fd);
    m_Open.erase(oldest);
}

AppendResult AppendFileCache::Append(const std::string& path, const char* data, std::size_t size) {
    auto found = m_Open.find(path);
    if (found != m_Open.end()) {
        // No links left: the file was removed meanwhile; what is written now belongs in a new one.
        struct stat status;
        if (::fstat(found->second.fd, &status) != 0 || status.st_nlink == 0) {
            ::close(found->second.fd);
            m_Open.erase(found);
            found = m_Open.end();
        }
    }
    if (found == m_Open.end()) {
        int fd;
        for (;;) {
            fd = OpenNoLinks(path);
            if (fd >= 0)
                break;
            if (errno == EINTR)
                continue;
            // Out of descriptors: the files held here give way before the append fails.
            if ((errno == EMFILE || errno == ENFILE) && !m_Open.empty()) {
                CloseLeastRecentlyUsed();
                continue;
            }
            return {0, errno};
        }
        if (m_Open.size() >= m_nCapacity)
            CloseLeastRecentlyUsed();
        found = m_Open.emplace(path, Entry{fd, 0}).first;
    }
    found->second.lastUse = ++m_nUses;
    AppendResult result;
    result.written = WriteAll(found->second.fd, data, size, result.error);
    if (result.error != 0) {
        ::close(found->second.fd);
        m_Open.erase(found);
    }
    return result;
}

}  // namespace platform
