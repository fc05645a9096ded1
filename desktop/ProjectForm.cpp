/*
 * Checks the project dialog's input in a fixed order, then creates or modifies the project in the
 * lists. Each refusal, or a failed result from the lists, becomes a message plus the field to
 * focus.
 */
#include "desktop/ProjectForm.h"

#include "desktop/QuillmarkTexts.h"
#include "profile/ProfilePaths.h"

namespace {

// The longest file name the file systems take, in bytes.
constexpr std::size_t kMaxFolderNameBytes = 255;

ProjectFormResult Refuse(const char* message, ProjectFormResult::Field focus) {
    return {message, focus};
}

ProjectFormResult FromResult(ProjectResult result) {
    switch (result) {
        case ProjectResult::Ok:
            // Ok maps to the default-constructed result, which carries no message.
            return {};
        case ProjectResult::NameExists:
            return Refuse(qmtext::kProjectNameExists, ProjectFormResult::Field::Name);
        case ProjectResult::InvalidName:
            return Refuse(qmtext::kProjectNameNotAFolder, ProjectFormResult::Field::Name);
        case ProjectResult::WriteFailed:
        // Any other value is reported as a failed save, with no field to focus.
        default:
            return Refuse(qmtext::kSaveFailed, ProjectFormResult::Field::None);
    }
}

}  // namespace

ProjectFormResult SubmitProjectForm(CProjectLists& lists, const std::string& oldName, const std::string& name,
                                    const std::string& workingFolder) {
    using Field = ProjectFormResult::Field;
    // Only the first failing check is reported: for a name of " a" with an empty folder, the
    // message is about the spaces.
    if (name.empty())
        return Refuse(qmtext::kEnterProjectName, Field::Name);
    if (name.front() == ' ' || name.back() == ' ')
        return Refuse(qmtext::kProjectNameSpaces, Field::Name);
    if (workingFolder.empty())
        return Refuse(qmtext::kEnterWorkingFolder, Field::Folder);
    if (name.size() > kMaxFolderNameBytes || !IsSafeProjectName(name))
        return Refuse(qmtext::kProjectNameNotAFolder, Field::Name);

    if (oldName.empty())
        return FromResult(lists.Create(name, workingFolder));
    int index = lists.IndexOf(oldName);
    if (index < 0)
        return Refuse(qmtext::kSaveFailed, Field::None);
    // The stored project is copied so that its other fields are kept; Modify finds it under the
    // old name.
    _PROJECT_INFO project = lists.Projects()[static_cast<std::size_t>(index)];
    project.name = name;
    project.log_rec_path = workingFolder;
    return FromResult(lists.Modify(oldName, project));
}
