// Public: the projects of the main profile ("main_profile.ini").
#pragma once

#include <string>
#include <vector>

#include "profile/CProfileBase.h"
#include "profile/ProfileRecords.h"

/// Outcome of the project operations that the project dialogs report.
enum class ProjectResult {
    Ok,
    NameExists,   // another project has the name: "This project name already exists."
    InvalidName,  // the name cannot name a project folder (empty, "/", line end, "." or "..")
    WriteFailed,  // the main profile could not be written; nothing was changed: "Fail to save the file."
};

/// The main profile holds "[main_profile]" with "version" (read and written back unchanged, 0 when
/// absent), then one section per project, named by the project, with "log_rec_path" (the working folder)
/// and "content_expire" (the status period in minutes; 15 when a section lacks it), in order of creation.
/// Every operation takes the main profile's path; the program folder is its folder. Names are compared
/// exactly (case-sensitive).
class CProject : public CProfileBase {
  public:
    ~CProject() override;

    /// Appends every project section (all but "main_profile") in file order.
    virtual void ReadProjects(const std::string& path, std::vector<_PROJECT_INFO>& projects) const;
    /// Creates the project folder (an existing one is fine), then adds the project's section at the end
    /// of the main profile. Does not look for an existing project of that name (the caller does), but
    /// refuses "main_profile", the main section's own name.
    virtual ProjectResult AddProject(const std::string& path, const _PROJECT_INFO& project) const;
    /// Rewrites the main profile without every section of that name (after moving it to the "~" backup),
    /// then moves the project folder to the trash. When the rewrite fails the main profile is restored
    /// from the backup, the folder stays, and the result is false.
    virtual bool DeleteProject(const std::string& path, const std::string& name) const;
    /// As DeleteProject for all projects: the main profile keeps "[main_profile]" and "version" only, and
    /// every project folder goes to the trash.
    virtual bool DeleteAllProjects(const std::string& path) const;
    /// 1 when a project of that name exists, else 0.
    virtual int ProjectExists(const std::string& path, const std::string& name) const;
    /// Copies the first project of that name; false (and `project` untouched) when absent.
    virtual bool GetProject(const std::string& path, const std::string& name, _PROJECT_INFO& project) const;
    /// Position of the first project of that name, or -1.
    virtual int IndexOfProject(const std::string& path, const std::string& name) const;
    virtual int CountProjects(const std::string& path) const;
    /// Same name: sets the working folder and status period in place. New name: refused when another
    /// project has it; otherwise the main profile is moved to its "~" backup, the project folder is moved
    /// to the new name, and the main profile is rewritten with the project, renamed, in its place. When
    /// the rewrite fails, the main profile is restored from the backup and the folder moved back.
    virtual ProjectResult ModifyProject(const std::string& path, const std::string& oldName,
                                        const _PROJECT_INFO& project) const;
    /// Sets the project's "content_expire"; false when the main profile could not be written.
    virtual bool SetStatusPeriod(const std::string& path, const std::string& name, int minutes) const;

  private:
    /// Moves the main profile to its backup and writes `projects` as the whole new main profile; when
    /// that fails, moves the backup back and returns false.
    bool RewriteMainProfile(const std::string& path, const std::vector<_PROJECT_INFO>& projects) const;
};
