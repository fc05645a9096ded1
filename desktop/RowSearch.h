// Public: the row search of the profile grid and the player status list.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

enum class RowSearchStatus {
    NoKey,      // the search text is empty: "No search key."
    NoResults,  // no row matches (or there are no rows): "There are no results to display."
    Found,
};

struct RowSearchResult {
    RowSearchStatus status = RowSearchStatus::NoKey;
    std::vector<std::size_t> rows;  // the matching rows, ascending; the view scrolls to the first
};

/// The rows in which a cell contains `needle` (a case-sensitive substring). `columnChars` gives, per
/// column searched, how many leading characters of the cell are looked at (0: the whole cell); columns
/// beyond it are not searched.
RowSearchResult SearchRows(const std::string& needle, const std::vector<std::vector<std::string>>& rows,
                           const std::vector<std::size_t>& columnChars);
