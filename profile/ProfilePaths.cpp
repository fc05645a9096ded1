/*
 * Decides where the store lives and builds every file path from that folder. ProgramFolder reads
 * the environment and probes the executable's folder, then hands these inputs to
 * ChooseProgramFolder, which holds the rule on its own so it can be called with given values. The
 * path builders reject unsafe project names by returning an empty string, which callers treat as
 * having no path.
 */
#include "profile/ProfilePaths.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/ExecutablePath.h"

namespace {

bool IsSet(const char* variable) {
    return variable && *variable;
}

std::string WithoutTrailingSlash(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// Whether a file can be created in the folder: tried for real, as permission bits do not tell (root, a
// read-only mount).
bool CanCreateFileIn(const std::string& folder) {
    // mkstemp replaces the six X's with a unique suffix, so the probe never overwrites an existing
    // file; the probe file is removed at once.
    std::string probe = folder + "/.quill-probe-XXXXXX";
    int fd = ::mkstemp(probe.data());
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

}  // namespace

std::string ChooseProgramFolder(const char* quillHome, const std::string& executableFolder,
                                bool executableFolderWritable, const char* xdgDataHome, const char* home) {
    if (IsSet(quillHome))
        return WithoutTrailingSlash(quillHome);
    if (executableFolderWritable)
        return executableFolder;
    if (IsSet(xdgDataHome))
        return WithoutTrailingSlash(xdgDataHome) + "/quill";
    // HOME "/home/u/" gives "/home/u/.local/share/quill"; with HOME unset the result is
    // "/.local/share/quill".
    return WithoutTrailingSlash(IsSet(home) ? home : "") + "/.local/share/quill";
}

std::string ProgramFolder() {
    const char* quillHome = std::getenv("QUILL_HOME");
    std::string executableFolder;
    bool writable = false;
    // With QUILL_HOME set, the executable's folder is neither looked up nor probed.
    if (!IsSet(quillHome)) {
        std::string executable = platform::ExecutablePath();
        executableFolder = executable.substr(0, executable.find_last_of('/'));
        writable = CanCreateFileIn(executableFolder);
    }
    std::string folder = ChooseProgramFolder(quillHome, executableFolder, writable,
                                             std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    if (!IsSet(quillHome) && !writable) {
        static std::once_flag told;
        std::call_once(told, [&folder] {
            std::fprintf(stderr, "The program's folder cannot be written; projects are kept in %s\n",
                         folder.c_str());
        });
    }
    return folder;
}

std::string MainProfilePath(const std::string& programFolder) {
    return programFolder + "/" + kMainProfileFile;
}

std::string FolderOfMainProfile(const std::string& mainProfilePath) {
    std::size_t slash = mainProfilePath.rfind('/');
    // A path without any "/" gives an empty folder.
    return slash == std::string::npos ? std::string() : mainProfilePath.substr(0, slash);
}

std::string BackupPath(const std::string& mainProfilePath) {
    return mainProfilePath + "~";
}

bool IsSafeProjectName(const std::string& name) {
    // The character set is built with length 4 because a literal ends at its NUL; without the
    // length, NUL would not be rejected.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\r\n\0", 4)) == std::string::npos;
}

std::string ProjectFolderPath(const std::string& base, const std::string& name) {
    // The empty result lets callers stop before touching the file system; "..", for example, never
    // becomes "<base>/project/..".
    return IsSafeProjectName(name) ? base + "/project/" + name : std::string();
}

std::string ProfileFilePath(const std::string& base, const std::string& name, ProfileKind kind) {
    std::string folder = ProjectFolderPath(base, name);
    if (folder.empty())
        return folder;
    return folder + "/" + (kind == ProfileKind::Player ? kClientProfileFile : kContentProfileFile);
}
