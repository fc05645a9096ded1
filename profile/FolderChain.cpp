/*
 * Creates folders with std::filesystem, reporting failures through error codes rather than
 * exceptions.
 */
#include "profile/FolderChain.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

void CreateFolderChain(const std::string& path) {
    fs::path folder = fs::path(path).parent_path();
    if (folder.empty())
        return;
    std::error_code ec;
    fs::create_directories(folder, ec);
}

bool MakeFolder(const std::string& path) {
    std::string folder = path;
    // Trailing slashes are dropped but a lone "/" stays; "a/b/" becomes "a/b".
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    std::error_code ec;
    if (folder.empty() || fs::exists(fs::symlink_status(folder, ec)))
        return false;
    std::size_t slash = folder.rfind('/');
    // The parent's result is ignored because it is false when the parent already exists; slash > 0
    // stops at a leading "/".
    if (slash != std::string::npos && slash > 0)
        MakeFolder(folder.substr(0, slash));
    return fs::create_directory(folder, ec) && !ec;
}
