/*
 * Defines the profile grid's column titles and widths for each profile kind, plus helpers that
 * depend on that layout: where the editable description columns begin, title checks,
 * case-insensitive row sorting and how many characters of each column the search examines. The
 * indexes in FirstDescriptionColumn and SearchedColumnChars must agree with the column lists built
 * here: four player columns with descriptions from 1, and five content columns with the
 * description at 4.
 */
#include "desktop/GridColumns.h"

#include <QString>
#include <algorithm>

#include "desktop/QuillmarkTexts.h"

namespace {

std::string OrDefault(const std::string& title, const char* fallback) {
    return title.empty() ? std::string(fallback) : title;
}

}  // namespace

std::vector<GridColumn> GridColumnsOf(ProfileKind kind, const ProfileSummary& summary) {
    if (kind == ProfileKind::Player) {
        return {{qmtext::kHostnameColumn, 100},
                {OrDefault(summary.description1, qmtext::kDescription1), 150},
                {OrDefault(summary.description2, qmtext::kDescription2), 150},
                {OrDefault(summary.description3, qmtext::kDescription3), 280}};
    }
    return {{qmtext::kContentIdColumn, 100},
            {qmtext::kAgentColumn, 100},
            {qmtext::kFilenameColumn, 150},
            {qmtext::kDurationColumn, 100},
            {OrDefault(summary.description1, qmtext::kDescription1), 230}};
}

int FirstDescriptionColumn(ProfileKind kind) {
    return kind == ProfileKind::Player ? 1 : 4;
}

std::vector<std::string> DescriptionTitles(ProfileKind kind, const std::vector<std::string>& columnTitles) {
    auto first = static_cast<std::size_t>(FirstDescriptionColumn(kind));
    // With no title past the first description column the result is empty; five content titles
    // give one title, the one at index 4.
    if (columnTitles.size() <= first)
        return {};
    return std::vector<std::string>(columnTitles.begin() + static_cast<std::ptrdiff_t>(first),
                                    columnTitles.end());
}

std::string CheckColumnTitle(const std::string& title) {
    // Brackets and "=" are checked before blanks, so a title with both faults gets the
    // invalid-character message.
    if (title.find_first_of("[]=") != std::string::npos)
        return kInvalidCharacters;
    if (!title.empty() && (title.front() == ' ' || title.back() == ' '))
        return qmtext::kTitleSpaces;
    return {};
}

void SortRowsByColumn(std::vector<ProfileRow>& rows, std::size_t column) {
    // A row too short for the column sorts as empty text, ahead of any non-empty text.
    auto text = [column](const ProfileRow& row) {
        return column < row.size() ? QString::fromStdString(row[column]) : QString();
    };
    // A stable sort keeps rows with equal texts in their earlier order.
    std::stable_sort(rows.begin(), rows.end(), [&text](const ProfileRow& a, const ProfileRow& b) {
        return QString::compare(text(a), text(b), Qt::CaseInsensitive) < 0;
    });
}

std::vector<std::size_t> SearchedColumnChars(ProfileKind kind) {
    if (kind == ProfileKind::Player)
        return {0, 0, 0, 0};
    // The 7 falls on the fourth content column, the duration.
    return {0, 0, 0, 7, 0};
}
