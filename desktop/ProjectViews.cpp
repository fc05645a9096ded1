/*
 * Builds the text rows shown in the project page's overview and information views, and classifies
 * tree items by whether they have a parent and how many children they have. Rows are plain
 * strings; ProjectManagerPage passes them to ProfileGrid::ShowLines.
 */
#include "desktop/ProjectViews.h"

#include "desktop/QuillmarkTexts.h"

namespace {

// Sub-rows of the views are indented by six blanks; a row of one blank separates blocks.
const std::string kIndent = "      ";
const std::string kBlankRow = " ";

// For the label "Name" and the value "Alpha" this gives "      Name: Alpha".
std::string Labelled(const char* label, const std::string& value) {
    return kIndent + label + ": " + value;
}

}  // namespace

// An item without a parent is the root even with no children; an item with a parent and children
// is a project; one with a parent and no children is a profile.
TreeKind KindOfTreeItem(bool hasParent, int childCount) {
    if (!hasParent)
        return TreeKind::Root;
    return childCount > 0 ? TreeKind::Project : TreeKind::Profile;
}

std::vector<std::string> OverviewRows(const std::vector<_PROJECT_INFO>& projects) {
    std::vector<std::string> rows;
    for (const _PROJECT_INFO& project : projects) {
        rows.push_back(project.name);
        rows.push_back(Labelled(qmtext::kWorkingFolderLabel, project.log_rec_path));
        rows.push_back(kBlankRow);
    }
    return rows;
}

std::vector<std::string> InformationRows(const _PROJECT_INFO& project, const _QM_PROJECT& data) {
    // The numbers count the entries now in memory, which may differ from the files on disk.
    return {std::string(qmtext::kProjectLabel) + ":",
            Labelled(qmtext::kProjectNameLabel, project.name),
            Labelled(qmtext::kWorkingFolderLabel, project.log_rec_path),
            Labelled(qmtext::kStatusPeriodLabel, std::to_string(project.content_expire)),
            kBlankRow,
            std::string(qmtext::kPlayerProfile) + ":",
            Labelled(qmtext::kNumberOfPlayers, std::to_string(data.players.size())),
            kBlankRow,
            std::string(qmtext::kContentProfile) + ":",
            Labelled(qmtext::kNumberOfContents, std::to_string(data.contents.size()))};
}
