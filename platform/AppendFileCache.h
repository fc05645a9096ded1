// Public: files appended to over and over, kept open between the appends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/Files.h"

namespace platform {

/// Outcome of an append: `written` bytes reached the file; `error` is the errno of the failure, or 0.
struct AppendResult {
    std::size_t written = 0;
    int error = 0;
};

/// Appends bytes at the end of files, creating them if missing, never through a symbolic link in place
/// of the file or of its folder (such an append fails with ELOOP or ENOTDIR); the files stay readable by others
/// meanwhile, and the bytes go out with as few writes as the system allows, so readers see whole lines
/// as long as the caller hands whole lines. The descriptors are kept open, so that a writer that appends to
/// the same few hundred files again and again pays no path lookup, open and close each time. At most
/// `capacity` files stay open; the one unused for longest is closed first. A file removed since it was opened
/// (by itself or with its folder) is opened again by its path, so appended bytes never go to a file that
/// nobody can find any more. A failed append closes that file; the next one opens it anew. When the
/// process runs out of descriptors, the files held give way (least recently used first) before an open
/// fails, so holding them never starves the rest of the program for long.
///
/// Threads: one user at a time (the owner's lock).
class AppendFileCache {
  public:
    explicit AppendFileCache(std::size_t capacity);
    ~AppendFileCache();
    AppendFileCache(const AppendFileCache&) = delete;
    AppendFileCache& operator=(const AppendFileCache&) = delete;

    AppendResult Append(const std::string& path, const char* data, std::size_t size);
    void CloseAll();
    std::size_t OpenCount() const { return m_Open.size(); }

  private:
    /// Opens (creating) the file for appending without following a symbolic link, neither in place of
    /// the file nor in place of its folder: whoever can write into the tree must not redirect the bytes.
    int OpenNoLinks(const std::string& path);

    struct Entry {
        int fd;
        std::uint64_t lastUse;
    };

    void CloseLeastRecentlyUsed();

    std::size_t m_nCapacity;
    std::uint64_t m_nUses = 0;
    std::unordered_map<std::string, Entry> m_Open;
    std::string m_sFolder;  // the folder m_nFolderFd belongs to
    int m_nFolderFd = -1;
};

}  // namespace platform
