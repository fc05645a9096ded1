/*
 * Moves items into the freedesktop.org home trash. MoveToTrash normalises the path and HomeTrash
 * finds the trash folder; MoveInto then creates the folder layout, reserves a unique name through
 * ClaimInfoFile, writes the .trashinfo record with WriteInfo, and renames or copies the item into
 * files/. The info file is written before the item moves and removed when the move fails. When no
 * trash can be used, the item is deleted outright.
 */
#include "platform/Trash.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "platform/LocalTime.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

fs::path HomeTrash() {
    // Only absolute values count: an unset, empty or relative XDG_DATA_HOME falls through to HOME,
    // and an empty path means there is no trash.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
        return fs::path(data) / "Trash";
    if (const char* home = std::getenv("HOME"); home && *home == '/') {
        return fs::path(home) / ".local" / "share" / "Trash";
    }
    return {};
}

// The "Path" value of a trash info file is a URL-style escaped path: everything but the unreserved
// characters and "/" goes as %XX.
std::string EscapePath(const std::string& path) {
    // For example, a space (0x20) becomes %20, and a two-byte UTF-8 character becomes two %XX
    // groups, one per byte.
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                     c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

// Claims a free name in the trash by creating its info file exclusively, so that two deletions of
// items with the same name never share an entry.
int ClaimInfoFile(const fs::path& trash, const std::string& baseName, std::string& name) {
    // Tries name, name.1, name.2 and so on up to name.9999; a name is skipped when files/ already
    // holds it, and O_EXCL makes creating the info file the reservation, even against another
    // process deleting at the same time.
    for (int n = 0; n < 10000; ++n) {
        name = n == 0 ? baseName : baseName + "." + std::to_string(n);
        fs::path info = trash / "info" / (name + ".trashinfo");
        std::error_code ec;
        if (fs::exists(trash / "files" / name, ec))
            continue;
        int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        // Any error but EEXIST, such as a missing permission, ends the search with that -1 instead
        // of trying further names.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool WriteInfo(int fd, const fs::path& original) {
    std::string text = "[Trash Info]\nPath=" + EscapePath(original.string()) +
                       "\nDeletionDate=" + FormatLocalTime("%Y-%m-%dT%H:%M:%S", std::time(nullptr)) + "\n";
    // A short write counts as failure; the descriptor is closed in either case.
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return ::close(fd) == 0 && ok;
}

bool MoveInto(const fs::path& trash, const fs::path& original) {
    std::error_code ec;
    // Permissions are narrowed only when this call created the trash, never on an existing one.
    if (!fs::exists(trash, ec) && fs::create_directories(trash, ec)) {
        fs::permissions(trash, fs::perms::owner_all, ec);  // the trash is private to its user
    }
    // Errors here are not checked; they show up later as a failed open or rename.
    fs::create_directories(trash / "files", ec);
    fs::create_directories(trash / "info", ec);
    std::string name;
    int fd = ClaimInfoFile(trash, original.filename().string(), name);
    if (fd < 0)
        return false;
    fs::path info = trash / "info" / (name + ".trashinfo");
    fs::path target = trash / "files" / name;
    if (!WriteInfo(fd, original)) {
        fs::remove(info, ec);
        return false;
    }
    if (std::rename(original.c_str(), target.c_str()) == 0)
        return true;
    // EXDEV means the item is on another file system: it is copied and the original removed; if
    // either step fails, the copy is deleted again.
    if (errno == EXDEV) {
        fs::copy(original, target, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
        if (!ec && fs::remove_all(original, ec) != static_cast<std::uintmax_t>(-1) && !ec)
            return true;
        fs::remove_all(target, ec);
    }
    fs::remove(info, ec);
    return false;
}

}  // namespace

bool MoveToTrash(const std::string& path) {
    std::error_code ec;
    // lexically_normal resolves "." and ".." without following links, and symlink_status looks at
    // the link itself, so a dangling symlink still counts as existing and is moved as a link.
    fs::path original = fs::absolute(path, ec).lexically_normal();
    if (ec || !fs::exists(fs::symlink_status(original, ec)))
        return false;
    // A path ending in a slash, for example "/a/b/", keeps an empty filename; its parent "/a/b"
    // carries the real name.
    if (original.filename().empty())
        original = original.parent_path();

    fs::path trash = HomeTrash();
    if (!trash.empty() && MoveInto(trash, original))
        return true;
    // Permanent removal when there is no trash or moving into it failed.
    fs::remove_all(original, ec);
    return !ec;
}

}  // namespace platform
