/*
 * Keeps the main profile, where each section other than kMainProfileSection describes one project
 * by log_rec_path and content_expire, and keeps each project's folder beside that file in step
 * with it. Single-project edits (AddProject, ModifyProject without a rename, SetStatusPeriod) go
 * through a CIni_New document and Save. Removals and renames rebuild the whole file in
 * RewriteMainProfile, which keeps only the version from the old file. Look-ups read the file
 * afresh through ReadProjects on every call.
 */
#include "profile/CProject.h"

#include <cstdio>

#include "profile/CIni.h"
#include "profile/CIni_New.h"
#include "profile/IntText.h"
#include "profile/ProfilePaths.h"
#include "profile/ProjectFolders.h"

namespace {

// The status period of a project section that lacks one, as for a new project.
constexpr int kDefaultStatusPeriod = 15;

}  // namespace

CProject::~CProject() = default;

void CProject::ReadProjects(const std::string& path, std::vector<_PROJECT_INFO>& projects) const {
    CIni_New ini(path);
    for (std::size_t i = 0; i < ini.SectionCount(); ++i) {
        const CSectionData& section = ini.Section(i);
        // The match is exact, so only that section is skipped as the version section.
        if (section.Name() == kMainProfileSection)
            continue;
        _PROJECT_INFO project;
        project.name = section.Name();
        // This is set before the read, so it is what remains whenever the read leaves the field
        // alone.
        project.content_expire = kDefaultStatusPeriod;
        section.GetString(project.log_rec_path, "log_rec_path");
        section.GetInt(project.content_expire, "content_expire");
        projects.push_back(std::move(project));
    }
}

ProjectResult CProject::AddProject(const std::string& path, const _PROJECT_INFO& project) const {
    // The name is checked before any folder is made. The version section's own name is reported as
    // taken.
    if (!IsSafeProjectName(project.name))
        return ProjectResult::InvalidName;
    if (project.name == kMainProfileSection)
        return ProjectResult::NameExists;
    // The folder is made before the file is written and stays even if Save fails. A name already
    // in the file is not refused: SetString updates that section's keys.
    CreateProjectFolder(FolderOfMainProfile(path), project.name);
    CIni_New ini(path);
    ini.SetString(project.name, "log_rec_path", project.log_rec_path);
    ini.SetInt(project.name, "content_expire", project.content_expire);
    return ini.Save() ? ProjectResult::Ok : ProjectResult::WriteFailed;
}

bool CProject::RewriteMainProfile(const std::string& path, const std::vector<_PROJECT_INFO>& projects) const {
    // Reading the document first normalises the file: a byte-order mark would hide "[main_profile]" from
    // the line reader behind CIni and lose the version.
    { CIni_New normalise(path); }
    // This reads as 0 when the version is absent.
    int version = CIni().GetInt(path, kMainProfileSection, "version");
    std::vector<std::string> lines = {std::string("[") + kMainProfileSection + "]",
                                      "version=" + FormatIntText(version)};
    for (const _PROJECT_INFO& project : projects) {
        lines.push_back("[" + project.name + "]");
        lines.push_back("log_rec_path=" + project.log_rec_path);
        lines.push_back("content_expire=" + FormatIntText(project.content_expire));
    }

    // The old file is moved aside first and moved back if the write fails. If the move itself
    // fails, for example because there is no file, the write is still tried. After a successful
    // write the old file stays at BackupPath.
    std::string backup = BackupPath(path);
    bool movedToBackup = std::rename(path.c_str(), backup.c_str()) == 0;
    if (WriteLines(path, lines))
        return true;
    if (movedToBackup)
        std::rename(backup.c_str(), path.c_str());
    return false;
}

bool CProject::DeleteProject(const std::string& path, const std::string& name) const {
    std::vector<_PROJECT_INFO> projects, kept;
    ReadProjects(path, projects);
    for (const _PROJECT_INFO& project : projects) {
        // Every section of that exact name is dropped.
        if (project.name != name)
            kept.push_back(project);
    }
    // The folder goes only once the main profile no longer lists the project.
    if (!RewriteMainProfile(path, kept))
        return false;
    TrashProjectFolder(FolderOfMainProfile(path), name);
    return true;
}

bool CProject::DeleteAllProjects(const std::string& path) const {
    // An empty list leaves only the version section.
    if (!RewriteMainProfile(path, {}))
        return false;
    TrashAllProjectFolders(FolderOfMainProfile(path));
    return true;
}

int CProject::ProjectExists(const std::string& path, const std::string& name) const {
    return IndexOfProject(path, name) >= 0 ? 1 : 0;
}

bool CProject::GetProject(const std::string& path, const std::string& name, _PROJECT_INFO& project) const {
    std::vector<_PROJECT_INFO> projects;
    ReadProjects(path, projects);
    for (const _PROJECT_INFO& candidate : projects) {
        if (candidate.name == name) {
            project = candidate;
            return true;
        }
    }
    return false;
}

int CProject::IndexOfProject(const std::string& path, const std::string& name) const {
    std::vector<_PROJECT_INFO> projects;
    ReadProjects(path, projects);
    for (std::size_t i = 0; i < projects.size(); ++i) {
        if (projects[i].name == name)
            return static_cast<int>(i);
    }
    return -1;
}

int CProject::CountProjects(const std::string& path) const {
    std::vector<_PROJECT_INFO> projects;
    ReadProjects(path, projects);
    return static_cast<int>(projects.size());
}

ProjectResult CProject::ModifyProject(const std::string& path, const std::string& oldName,
                                      const _PROJECT_INFO& project) const {
    // When the name is unchanged, the keys are updated in place, with no folder work, and other
    // sections are left as they were.
    if (project.name == oldName) {
        CIni_New ini(path);
        ini.SetString(oldName, "log_rec_path", project.log_rec_path);
        ini.SetInt(oldName, "content_expire", project.content_expire);
        return ini.Save() ? ProjectResult::Ok : ProjectResult::WriteFailed;
    }
    if (!IsSafeProjectName(project.name))
        return ProjectResult::InvalidName;
    // ProjectExists reads the file again, and its comparison is case-exact.
    if (project.name == kMainProfileSection || ProjectExists(path, project.name))
        return ProjectResult::NameExists;

    std::vector<_PROJECT_INFO> projects;
    ReadProjects(path, projects);
    for (_PROJECT_INFO& entry : projects) {
        // Every section named oldName is replaced. When none has that name, the file is still
        // rewritten with the list as read.
        if (entry.name == oldName)
            entry = project;
    }
    // The profiles move with the folder; a folder that cannot move (none yet, or a stray folder of the new
    // name) stays, and the main profile is rewritten all the same.
    std::string base = FolderOfMainProfile(path);
    bool moved = RenameProjectFolder(base, oldName, project.name);
    if (RewriteMainProfile(path, projects))
        return ProjectResult::Ok;
    // The folder move is undone only if it happened, so the folder name again matches the
    // unchanged file.
    if (moved)
        RenameProjectFolder(base, project.name, oldName);
    return ProjectResult::WriteFailed;
}

bool CProject::SetStatusPeriod(const std::string& path, const std::string& name, int minutes) const {
    CIni_New ini(path);
    // An absent project is appended as a new section holding only content_expire; no folder is
    // made for it.
    ini.SetInt(name, "content_expire", minutes);
    return ini.Save();
}
