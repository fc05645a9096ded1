#include "platform/AppendFileCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform {

AppendFileCache::AppendFileCache(std::size_t capacity) : m_nCapacity(std::max<std::size_t>(capacity, 1)) {}

AppendFileCache::~AppendFileCache() {
    CloseAll();
}

void AppendFileCache::CloseAll() {
    for (auto& [path, entry] : m_Open)
        ::close(entry.fd);
    m_Open.clear();
    if (m_nFolderFd >= 0)
        ::close(m_nFolderFd);
    m_nFolderFd = -1;
    m_sFolder.clear();
}

int AppendFileCache::OpenNoLinks(const std::string& path) {
    constexpr int kFlags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW;
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ::open(path.c_str(), kFlags, 0644);
    std::string_view folder(path.data(), slash == 0 ? 1 : slash);
    // The folder stays open while the files opened go there (one day folder at a time); one that was
    // removed meanwhile is looked up again, as a file is.
    struct stat status;
    if (m_nFolderFd >= 0 && (folder != m_sFolder || ::fstat(m_nFolderFd, &status) != 0 || status.st_nlink == 0)) {
        ::close(m_nFolderFd);
        m_nFolderFd = -1;
    }
    if (m_nFolderFd < 0) {
        m_sFolder.assign(folder);
        m_nFolderFd = ::open(m_sFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (m_nFolderFd < 0)
            return -1;
    }
    return ::openat(m_nFolderFd, path.c_str() + slash + 1, kFlags, 0644);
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
