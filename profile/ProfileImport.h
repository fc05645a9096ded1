// Public: importing a profile file into a project.
#pragma once

#include <string>

#include "profile/ProfileRecords.h"

/// Texts the import dialog shows for the results below.
inline constexpr const char* kProfileFormatIncorrect = "Profile format is incorrect.";
inline constexpr const char* kImportFailed = "Fail to import the profile.";
inline constexpr const char* kImportSucceeded = "Import the profile successfully.";

enum class ImportMode { Replace, Merge };

enum class ImportResult {
    Replaced,         // the file replaced the project's profile and the entries were reloaded from it
    Merged,           // the file's new keys were added to the entries; the caller saves them from the grid
    FormatIncorrect,  // the file's first section is not the profile's summary; nothing changed
    CopyFailed,       // the file could not be read; nothing changed
    WriteFailed,      // the project's profile could not be written; nothing changed: "Fail to save the file."
};

/// True when the first section of the file (as the private-profile reader sees it, so not behind a
/// byte-order mark) is named exactly "summary" (player) or "content_summary" (content).
bool ProfileFormatIsCorrect(const std::string& path, ProfileKind kind);

/// Checks the format, then either copies `sourcePath` over the project's profile file (replaced
/// atomically) and reloads the entries of that kind from it, or merges the file's entries whose keys are
/// not yet present (present entries stay as they are).
ImportResult ImportProfile(ImportMode mode, ProfileKind kind, const std::string& sourcePath,
                           const std::string& programFolder, const std::string& projectName,
                           _QM_PROJECT& data);
