// Public: the texts that Quillmark shows (captions, labels, messages), in one place.
#pragma once

namespace qmtext {

// Declared inline constexpr, so every file that includes this header shares one definition of each
// pointer; the literals live for the whole run.
inline constexpr const char* kAppName = "Quillmark";
inline constexpr const char* kAlreadyRunning = "quillmark is running.";
inline constexpr const char* kAboutMenu = "About Quillmark";
inline constexpr const char* kAboutText =
    "Quillmark\n\nReports on what the media players of a network have played, and which of them have "
    "fallen silent.\n\nCopyright (C) Norvale";
// In Qt an ampersand marks the next letter as the keyboard mnemonic and is not drawn; a literal
// ampersand needs &&.
inline constexpr const char* kHelpMenu = "&Help";

// Pages of the main window.
inline constexpr const char* kProjectPage = "Project Management";
inline constexpr const char* kStatisticsPage = "Statistics Report";
inline constexpr const char* kStatusPage = "Player Status Report";

// Project management page.
inline constexpr const char* kTreeRoot = "Project";
inline constexpr const char* kPlayerProfile = "Player Profile";
inline constexpr const char* kContentProfile = "Content Profile";
// Same text as kNewProjectTitle, but a separate constant, so the button caption and the dialog
// title can change independently.
inline constexpr const char* kNewProjectButton = "New Project";
inline constexpr const char* kSearchButton = "Search";
inline constexpr const char* kCopyRowsButton = "Copy Rows";
inline constexpr const char* kPasteRowsButton = "Paste Rows";
inline constexpr const char* kDeleteRowsButton = "Delete Rows";
inline constexpr const char* kSaveButton = "Save";
inline constexpr const char* kProjectOverview = "Project Overview";
inline constexpr const char* kProjectInformation = "Project Information";
inline constexpr const char* kProjectLabel = "Project";
inline constexpr const char* kProjectNameLabel = "Project name";
inline constexpr const char* kWorkingFolderLabel = "Working Folder";
inline constexpr const char* kStatusPeriodLabel = "Status Period";
// kNumberOfPlayers and kNumberOfContents label counts in the project overview.
inline constexpr const char* kNumberOfPlayers = "Number of players";
inline constexpr const char* kNumberOfContents = "Number of contents";

// Tree and grid menus.
inline constexpr const char* kMenuNewProject = "&New Project";
// Both delete entries use D as their mnemonic letter, like the other menu texts that carry an
// ampersand.
inline constexpr const char* kMenuDeleteAllProjects = "&Delete All Projects";
inline constexpr const char* kMenuEditProject = "&Edit Project";
inline constexpr const char* kMenuDeleteProject = "&Delete Project";
inline constexpr const char* kMenuImportProfile = "&Import Profile";
inline constexpr const char* kMenuInsertRow = "&Insert a row";
inline constexpr const char* kMenuDeleteRow = "&Delete a row";
inline constexpr const char* kMenuRenameTitle = "&Rename Title";

// Questions and messages of the project page.
inline constexpr const char* kAskSave = "Do you want to save?";
// Phrased as yes/no questions, unlike kSaveFailed and the texts after it, which are plain
// messages.
inline constexpr const char* kAskDeleteProject = "Are you sure to delete this project?";
inline constexpr const char* kAskDeleteAll = "Are you sure to delete all projects?";
// The statistics preview also shows this when an export or a CSV file cannot be written, so
// rewording it changes those messages too.
inline constexpr const char* kSaveFailed = "Fail to save the file.";
inline constexpr const char* kNoSearchKey = "No search key.";
inline constexpr const char* kNoResults = "There are no results to display.";

// Project dialog.
inline constexpr const char* kNewProjectTitle = "New Project";
inline constexpr const char* kEditProjectTitle = "Edit Project";
inline constexpr const char* kProjectNameField = "Project name:";
inline constexpr const char* kWorkingFolderField = "Working folder:";
inline constexpr const char* kBrowse = "Browse...";
// Also the caption of the folder chooser that Export Report opens in the statistics preview.
inline constexpr const char* kChooseFolder = "Please choose a folder.";
inline constexpr const char* kEnterProjectName = "Please enter a project name.";
// The message for a project name that starts or ends with a space.
inline constexpr const char* kProjectNameSpaces =
    "Please delete the space at the beginning or the end of project name.";
inline constexpr const char* kEnterWorkingFolder = "Please enter a working folder.";
inline constexpr const char* kProjectNameExists = "This project name already exists.";
inline constexpr const char* kProjectNameNotAFolder = "The project name cannot be used as a folder name.";

// Profile grid.
inline constexpr const char* kHostnameColumn = "Hostname";
inline constexpr const char* kContentIdColumn = "Content ID";
inline constexpr const char* kAgentColumn = "Agent";
inline constexpr const char* kFilenameColumn = "Filename";
inline constexpr const char* kDurationColumn = "Duration";
// Description-1 to Description-3 are the fallback column titles that DescriptionTitles uses when a
// profile leaves a description title empty.
inline constexpr const char* kDescription1 = "Description-1";
inline constexpr const char* kDescription2 = "Description-2";
inline constexpr const char* kDescription3 = "Description-3";
inline constexpr const char* kEditTitle = "Edit Title";
inline constexpr const char* kTitleField = "Title:";
// The same rule as kProjectNameSpaces, applied to a renamed column title.
inline constexpr const char* kTitleSpaces =
    "Please delete the space at the beginning or the end of the title.";

// Import.
inline constexpr const char* kImportTitle = "Import Profile";
// Its three answers are kReplace, kMerge and kCancel below.
inline constexpr const char* kImportQuestion = "Please choose one of the following methods:";
inline constexpr const char* kReplace = "Replace";
inline constexpr const char* kMerge = "Merge";
inline constexpr const char* kCancel = "Cancel";
// A Qt file-dialog filter of the form "label (*.pattern)"; the dialog then lists only names ending
// in .ini.
inline constexpr const char* kIniFilter = "Ini files (*.ini)";

}  // namespace qmtext
