#include "profile/ProfilePaths.h"

#include "platform/ExecutablePath.h"

std::string ProgramFolder() {
    std::string folder = platform::ProgramHome("QUILL_HOME");
    folder.pop_back();  // ProgramHome always ends in "/"
    return folder;
}

std::string MainProfilePath(const std::string& programFolder) {
    return programFolder + "/" + kMainProfileFile;
}

std::string FolderOfMainProfile(const std::string& mainProfilePath) {
    std::size_t slash = mainProfilePath.rfind('/');
    return slash == std::string::npos ? std::string() : mainProfilePath.substr(0, slash);
}

std::string BackupPath(const std::string& mainProfilePath) {
    return mainProfilePath + "~";
}

bool IsSafeProjectName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\r\n\0", 4)) == std::string::npos;
}

std::string ProjectFolderPath(const std::string& base, const std::string& name) {
    return IsSafeProjectName(name) ? base + "/project/" + name : std::string();
}

std::string ProfileFilePath(const std::string& base, const std::string& name, ProfileKind kind) {
    std::string folder = ProjectFolderPath(base, name);
    if (folder.empty())
        return folder;
    return folder + "/" + (kind == ProfileKind::Player ? kClientProfileFile : kContentProfileFile);
}
