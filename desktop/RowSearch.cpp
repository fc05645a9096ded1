/*
 * Finds the rows in which any searched cell contains the needle. Columns are checked left to
 * right, and the scan stops at the first hit, so each row index appears once and in ascending
 * order.
 */
#include "desktop/RowSearch.h"

#include "profile/Utf8Text.h"

RowSearchResult SearchRows(const std::string& needle, const std::vector<std::vector<std::string>>& rows,
                           const std::vector<std::size_t>& columnChars) {
    RowSearchResult result;
    // An empty needle keeps the default NoKey status and an empty row list.
    if (needle.empty())
        return result;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::vector<std::string>& row = rows[r];
        for (std::size_t c = 0; c < columnChars.size() && c < row.size(); ++c) {
            std::string_view cell = columnChars[c] ? FirstChars(row[c], columnChars[c]) : row[c];
            if (cell.find(needle) != std::string_view::npos) {
                result.rows.push_back(r);
                break;
            }
        }
    }
    result.status = result.rows.empty() ? RowSearchStatus::NoResults : RowSearchStatus::Found;
    return result;
}
