// Public: the application-wide project lists of the desktop application.
#pragma once

#include <string>
#include <vector>

#include "profile/CClientProfile.h"
#include "profile/CContentProfile.h"
#include "profile/CProject.h"
#include "profile/ProfileRecords.h"

/// The two parallel lists the desktop application keeps for its whole run: the projects in main-profile
/// order and, at the same position, each project's entries. Every change goes to the files first and
/// reaches the lists only when the files took it. One object per run, used from the user-interface thread.
class CProjectLists {
  public:
    /// `mainProfilePath` is the main profile; the program folder is its folder.
    explicit CProjectLists(std::string mainProfilePath);

    /// Start-up: reads the projects, then each project's content and player profile (a missing profile
    /// is created empty). Replaces whatever the lists held.
    void Load();

    /// A new project with status period 15. NameExists when the main profile already has the name.
    ProjectResult Create(const std::string& name, const std::string& workingFolder);
    /// The project dialog's edit: CProject::ModifyProject, then the list entry at the old name's position.
    ProjectResult Modify(const std::string& oldName, const _PROJECT_INFO& project);
    /// Deletes the project from the files, then every list position of that name. False (lists kept)
    /// when the main profile could not be written.
    bool Delete(const std::string& name);
    /// Deletes every project; false (lists kept) when the main profile could not be written.
    bool DeleteAll();
    /// Sets the status period in the main profile and the list; false when the file could not be written.
    bool SetStatusPeriod(const std::string& name, int minutes);

    /// Position of the first project of that name (exact), or -1.
    int IndexOf(const std::string& name) const;
    /// The entries of the first project of that name; nullptr when absent. Valid until the lists change.
    _QM_PROJECT* DataOf(const std::string& name);

    const std::vector<_PROJECT_INFO>& Projects() const { return m_Projects; }
    const std::vector<_QM_PROJECT>& Data() const { return m_Data; }
    const std::string& MainProfilePath() const { return m_sMainProfilePath; }
    std::string ProgramFolder() const;

  private:
    std::string m_sMainProfilePath;
    std::vector<_PROJECT_INFO> m_Projects;
    std::vector<_QM_PROJECT> m_Data;  // m_Data[i] belongs to m_Projects[i]
    CProject m_Project;
    CClientProfile m_ClientProfile;
    CContentProfile m_ContentProfile;
};
