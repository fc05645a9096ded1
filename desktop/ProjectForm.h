// Public: what the project dialog checks and does when OK is pressed.
#pragma once

#include <string>

#include "profile/CProjectLists.h"

/// The outcome of OK in the project dialog: an empty message closes the dialog; otherwise the message
/// is shown, the dialog stays open with `focus` on the field named, and nothing was changed.
struct ProjectFormResult {
    enum class Field { None, Name, Folder };
    std::string message;
    Field focus = Field::None;
    bool Done() const { return message.empty(); }
};

/// Checks, in this order: empty name; blank at either end of the name; empty working folder; a name
/// that cannot be a folder name (over 255 bytes, "/", line ends, "." or ".."). Then creates the project
/// (`oldName` empty; status period 15) or changes the project `oldName` (keeping its status period);
/// a name another project has, or a main profile that cannot be written, is reported.
ProjectFormResult SubmitProjectForm(CProjectLists& lists, const std::string& oldName, const std::string& name,
                                    const std::string& workingFolder);
