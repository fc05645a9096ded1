// Public: where the profile store keeps its files.
//
//   <program folder>/main_profile.ini                         the list of projects
//   <program folder>/main_profile.ini~                        its backup, made before every whole rewrite
//   <program folder>/project/<name>/                          a project's folder
//   <program folder>/project/<name>/client_profile.ini        its player profile
//   <program folder>/project/<name>/content_profile.ini       its content profile
#pragma once

#include <string>

#include "profile/ProfileRecords.h"

inline constexpr const char* kMainProfileFile = "main_profile.ini";
inline constexpr const char* kClientProfileFile = "client_profile.ini";
inline constexpr const char* kContentProfileFile = "content_profile.ini";
inline constexpr const char* kMainProfileSection = "main_profile";

/// The program folder, without a trailing "/": QUILL_HOME when set; else the executable's folder when a
/// file can be made there; else (an installed program) "$XDG_DATA_HOME/quill", by default
/// "~/.local/share/quill", which is then named once per process on standard error.
std::string ProgramFolder();

/// The rule of ProgramFolder on given inputs (null or empty variables count as unset); `executableFolder`
/// without a trailing "/".
std::string ChooseProgramFolder(const char* quillHome, const std::string& executableFolder,
                                bool executableFolderWritable, const char* xdgDataHome, const char* home);

/// "<program folder>/main_profile.ini".
std::string MainProfilePath(const std::string& programFolder);

/// The folder of the main profile: everything before the last "/" of its path.
std::string FolderOfMainProfile(const std::string& mainProfilePath);

/// The main profile's path followed by "~".
std::string BackupPath(const std::string& mainProfilePath);

/// A project name can name a folder below "project/": not empty, no "/" nor NUL nor line end, and
/// neither "." nor "..". Names from a hand-edited main profile that fail this never reach a path.
bool IsSafeProjectName(const std::string& name);

/// "<base>/project/<name>"; empty when the name is not safe.
std::string ProjectFolderPath(const std::string& base, const std::string& name);

/// "<base>/project/<name>/client_profile.ini" or ".../content_profile.ini"; empty when the name is not safe.
std::string ProfileFilePath(const std::string& base, const std::string& name, ProfileKind kind);
