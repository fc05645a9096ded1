/*
 * Maps project names to folders below the base folder through ProjectFolderPath, then acts on them
 * with the filesystem library and the platform trash. Each function gives false when the path
 * helper returns an empty path, so such a name never reaches a move, create or trash call.
 */
#include "profile/ProjectFolders.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/Trash.h"
#include "profile/FolderChain.h"
#include "profile/ProfilePaths.h"

namespace fs = std::filesystem;

bool RenameProjectFolder(const std::string& base, const std::string& oldName, const std::string& newName) {
    std::string from = ProjectFolderPath(base, oldName), to = ProjectFolderPath(base, newName);
    std::error_code ec;
    // A plain move; an existing target (even an empty folder, which rename would replace) refuses it.
    if (from.empty() || to.empty() || fs::exists(fs::symlink_status(to, ec)))
        return false;
    fs::rename(from, to, ec);
    return !ec;
}

bool CreateProjectFolder(const std::string& base, const std::string& name) {
    std::string folder = ProjectFolderPath(base, name);
    return !folder.empty() && MakeFolder(folder);
}

bool TrashProjectFolder(const std::string& base, const std::string& name) {
    std::string folder = ProjectFolderPath(base, name);
    return !folder.empty() && platform::MoveToTrash(folder);
}

bool TrashAllProjectFolders(const std::string& base) {
    std::error_code ec;
    std::vector<fs::path> items;
    // The listing is gathered whole before anything moves, so trashing entries cannot disturb the
    // iteration; a folder that cannot be listed yields no entries and true.
    for (const fs::directory_entry& item : fs::directory_iterator(base + "/project", ec))
        items.push_back(item.path());
    bool all = true;
    for (const fs::path& item : items)
        all = platform::MoveToTrash(item.string()) && all;
    return all;
}
