// Public: the read-only views of the project page and the kinds of its tree items.
#pragma once

#include <string>
#include <vector>

#include "profile/ProfileRecords.h"

/// Root: the item "Project" (also when it has no projects under it); Project: any other item with
/// children; Profile: an item without children ("Player Profile", "Content Profile").
enum class TreeKind { Root, Project, Profile };

TreeKind KindOfTreeItem(bool hasParent, int childCount);

/// Three rows per project: the name, "      Working Folder: <folder>", " ".
std::vector<std::string> OverviewRows(const std::vector<_PROJECT_INFO>& projects);

/// The ten rows of one project: name, working folder, status period and the numbers of entries in
/// memory.
std::vector<std::string> InformationRows(const _PROJECT_INFO& project, const _QM_PROJECT& data);
