// Public: the columns of the profile grid and the rules on their titles and order.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "profile/ProfileRecords.h"
#include "profile/ProfileRows.h"

struct GridColumn {
    std::string title;
    int width = 100;
};

/// Player: "Hostname" and the three description titles. Content: "Content ID", "Agent", "Filename",
/// "Duration" and the description title. An empty description title shows as "Description-<n>".
std::vector<GridColumn> GridColumnsOf(ProfileKind kind, const ProfileSummary& summary);

/// The first column whose title the operator may change (player 1, content 4); later ones may too.
int FirstDescriptionColumn(ProfileKind kind);

/// The description titles among the grid's column titles, as Save writes them.
std::vector<std::string> DescriptionTitles(ProfileKind kind, const std::vector<std::string>& columnTitles);

/// Why a title from "Edit Title" cannot be used (the key rules: no "[", "]", "=", no blank at either
/// end); empty when it can.
std::string CheckColumnTitle(const std::string& title);

/// The rows ordered by the text of `column`, ascending, without regard to case; equal texts keep their
/// order. Rows stay whole.
void SortRowsByColumn(std::vector<ProfileRow>& rows, std::size_t column);

/// The leading characters of each column that the grid search looks at (0: all); the duration of a
/// content is searched on its first seven.
std::vector<std::size_t> SearchedColumnChars(ProfileKind kind);
