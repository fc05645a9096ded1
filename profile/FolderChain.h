// Public: creating the folders that profile files live in.
#pragma once

#include <string>

/// Creates the folder of the file `path` together with every missing folder above it. Failures (a
/// folder that exists, a name taken by a file, no permission) are ignored: the caller finds out when it
/// opens the file.
void CreateFolderChain(const std::string& path);

/// Creates the folder `path` (a trailing "/" is ignored), its missing parents first. Returns false and
/// does nothing when `path` already exists; otherwise whether the folder was created.
bool MakeFolder(const std::string& path);
