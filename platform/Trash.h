// Public: moving files and folders to the user's trash.
#pragma once

#include <string>

namespace platform {

/// Moves the file or folder at `path` (with everything in it) to the freedesktop.org home trash,
/// "$XDG_DATA_HOME/Trash" (default "~/.local/share/Trash"), recording the original location and the
/// deletion time in "info/<name>.trashinfo" so that a file manager can restore it. An item on another
/// file system is copied into the trash and then removed. Where no trash can be made
/// (no home folder, no room), the item is removed for good, as the delete was asked for. Returns true
/// when the item is gone from `path`; false when it did not exist or could not be moved nor removed.
bool MoveToTrash(const std::string& path);

}  // namespace platform
