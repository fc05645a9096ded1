// Public: the operations on project folders below "<base>/project/". `base` is the main profile's folder.
#pragma once

#include <string>

/// Moves the folder of `oldName` to that of `newName`; false when the target exists or the move fails.
bool RenameProjectFolder(const std::string& base, const std::string& oldName, const std::string& newName);

/// MakeFolder on the project's folder: whether a folder was created.
bool CreateProjectFolder(const std::string& base, const std::string& name);

/// Moves the project's folder with everything in it to the user's trash, without asking.
bool TrashProjectFolder(const std::string& base, const std::string& name);

/// Moves everything below "<base>/project/" to the trash; "project/" itself stays. True when all went.
bool TrashAllProjectFolders(const std::string& base);
