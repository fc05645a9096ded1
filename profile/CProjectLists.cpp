/*
 * Keeps the in-memory project list and its parallel entry list in step with the main profile
 * through the CProject member. Each change calls the file operation first and edits the lists only
 * when that operation succeeds. Load fills both lists from disk, and every later change adds,
 * erases or clears both lists together, so position i of m_Data stays tied to position i of
 * m_Projects.
 */
#include "profile/CProjectLists.h"

#include "profile/ProfilePaths.h"

namespace {

// The project dialogs give every new or edited project this status period.
constexpr int kNewStatusPeriod = 15;

}  // namespace

CProjectLists::CProjectLists(std::string mainProfilePath) : m_sMainProfilePath(std::move(mainProfilePath)) {}

std::string CProjectLists::ProgramFolder() const {
    return FolderOfMainProfile(m_sMainProfilePath);
}

void CProjectLists::Load() {
    m_Projects.clear();
    m_Data.clear();
    m_Project.ReadProjects(m_sMainProfilePath, m_Projects);
    // Profile paths are built below the main profile's folder; a project with an unsafe name gets
    // an empty path for ReadEntries.
    std::string base = ProgramFolder();
    for (const _PROJECT_INFO& project : m_Projects) {
        _QM_PROJECT data;
        m_ContentProfile.ReadEntries(ProfileFilePath(base, project.name, ProfileKind::Content),
                                     data.contents);
        m_ClientProfile.ReadEntries(ProfileFilePath(base, project.name, ProfileKind::Player), data.players);
        m_Data.push_back(std::move(data));
    }
}

ProjectResult CProjectLists::Create(const std::string& name, const std::string& workingFolder) {
    if (m_Project.ProjectExists(m_sMainProfilePath, name))
        return ProjectResult::NameExists;
    _PROJECT_INFO project{name, workingFolder, kNewStatusPeriod};
    ProjectResult result = m_Project.AddProject(m_sMainProfilePath, project);
    if (result != ProjectResult::Ok)
        return result;
    m_Projects.push_back(project);
    // An empty entry set keeps m_Data the same length as m_Projects, since the new project has no
    // profiles yet.
    m_Data.emplace_back();
    return result;
}

ProjectResult CProjectLists::Modify(const std::string& oldName, const _PROJECT_INFO& project) {
    ProjectResult result = m_Project.ModifyProject(m_sMainProfilePath, oldName, project);
    // The position is found by the old name after the file change, because the list still holds
    // that name. On a rename, the entries in m_Data stay at that position and so still follow the
    // project.
    int index = IndexOf(oldName);
    if (result == ProjectResult::Ok && index >= 0)
        m_Projects[static_cast<std::size_t>(index)] = project;
    return result;
}

bool CProjectLists::Delete(const std::string& name) {
    if (!m_Project.DeleteProject(m_sMainProfilePath, name))
        return false;
    // The file lost every section of that name, so the lists lose every position of it.
    for (std::size_t i = m_Projects.size(); i-- > 0;) {
        if (m_Projects[i].name != name)
            continue;
        m_Projects.erase(m_Projects.begin() + static_cast<std::ptrdiff_t>(i));
        m_Data.erase(m_Data.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return true;
}

bool CProjectLists::DeleteAll() {
    if (!m_Project.DeleteAllProjects(m_sMainProfilePath))
        return false;
    m_Projects.clear();
    m_Data.clear();
    return true;
}

bool CProjectLists::SetStatusPeriod(const std::string& name, int minutes) {
    if (!m_Project.SetStatusPeriod(m_sMainProfilePath, name, minutes))
        return false;
    // Every list entry of that name is updated, not just the first, matching what the file
    // operation was given.
    for (_PROJECT_INFO& project : m_Projects) {
        if (project.name == name)
            project.content_expire = minutes;
    }
    return true;
}

int CProjectLists::IndexOf(const std::string& name) const {
    for (std::size_t i = 0; i < m_Projects.size(); ++i) {
        if (m_Projects[i].name == name)
            return static_cast<int>(i);
    }
    return -1;
}

_QM_PROJECT* CProjectLists::DataOf(const std::string& name) {
    int index = IndexOf(name);
    return index < 0 ? nullptr : &m_Data[static_cast<std::size_t>(index)];
}
