// Public: the rows of the profile grid: validation and saving to a project's profile.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "profile/ProfileRecords.h"

/// One grid row, cells in column order. Player: host name, description 1, 2, 3. Content: content ID,
/// agent, file name, duration, description. Missing cells read as empty.
using ProfileRow = std::vector<std::string>;

/// The messages of the row rules, in the order they are shown.
inline constexpr const char* kHostnameMustBeUnique = "Hostname must be unique.";
inline constexpr const char* kContentIdMustBeUnique = "Content ID must be unique.";
inline constexpr const char* kDurationOutOfRange = "Valid period of reports is 1 to 86400";
inline constexpr const char* kInvalidCharacters = "The following characters are invalid: [ ] =";
inline constexpr const char* kEnterHostname = "Please enter hostname.";
inline constexpr const char* kEnterContentId = "Please enter Content ID";
inline constexpr const char* kHostnameSpaces =
    "Please delete the space at the beginning or the end of hostname.";
inline constexpr const char* kContentIdSpaces =
    "Please delete the space at the beginning or the end of Content ID.";

struct RowValidation {
    std::vector<std::size_t> failedRows;  // ascending: the rows the grid selects
    std::vector<std::string> messages;    // each failed rule once, in rule order
    bool Passed() const { return messages.empty(); }
};

/// Checks every row against the rules, in this order of messages:
///  1. a key that is not empty and does not start with a space occurs again in another row (ASCII case
///     ignored; both rows fail);
///  2. (content) the duration holds a non-digit among its first 128 characters, or is above 86400;
///  3. a cell holds "[", "]" or "=";
///  4. the key is empty while another cell is not;
///  5. the key starts or ends with a space.
/// Rules look at the first 255 characters of each cell.
RowValidation ValidateRows(ProfileKind kind, const std::vector<ProfileRow>& rows);

/// The grid rows of a project's entries (the duration formatted by "%d").
std::vector<ProfileRow> RowsOf(ProfileKind kind, const _QM_PROJECT& data);

enum class SaveRowsResult {
    Saved,
    Invalid,      // validation failed: show its messages; nothing was changed
    WriteFailed,  // the lists took the rows but the file could not be written: "Fail to save the file."
};

/// The grid's Save. Validates the rows; when they pass, replaces the project's entries of that kind by
/// one entry per row with a key (at most 255 characters of the key, 1,023 of the other cells; the
/// duration read as an integer), then writes the profile with version 1, description count 3 (player) or
/// 1 (content) and `titles` as the description titles (three for players, one for contents). The content
/// profile's "project" becomes `projectName`; the player profile keeps the one its file had.
/// `validation` receives the result of the validation.
SaveRowsResult SaveProfileRows(ProfileKind kind, const std::string& programFolder,
                               const std::string& projectName, _QM_PROJECT& data,
                               const std::vector<ProfileRow>& rows, const std::vector<std::string>& titles,
                               RowValidation& validation);
