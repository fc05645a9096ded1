/*
 * Converts a project's entries to grid rows of text and back. ValidateRows checks every row
 * against five rules and collects one message per broken rule, in rule order, plus the sorted
 * positions of the failing rows. SaveProfileRows runs it first; when all rows pass, it rebuilds
 * the project's entries from the rows, refreshes the summary read from the file and writes the
 * whole profile. Player rows have four cells and content rows five, the fourth of which is the
 * duration.
 */
#include "profile/ProfileRows.h"

#include <set>
#include <string_view>

#include "platform/AsciiCase.h"
#include "profile/CClientProfile.h"
#include "profile/CContentProfile.h"
#include "profile/IntText.h"
#include "profile/ProfilePaths.h"
#include "profile/Utf8Text.h"

namespace {

constexpr std::size_t kCheckedChars = 255;
constexpr std::size_t kCheckedDurationChars = 128;
constexpr std::size_t kSavedKeyChars = 255;
constexpr std::size_t kSavedCellChars = 1023;
constexpr int kMaxDuration = 86400;

std::size_t CellCount(ProfileKind kind) {
    return kind == ProfileKind::Player ? 4 : 5;
}

// A missing cell reads as empty and only the first maxChars characters count, so a row with fewer
// cells than its kind expects is still validated.
std::string_view Cell(const ProfileRow& row, std::size_t column, std::size_t maxChars) {
    return column < row.size() ? FirstChars(row[column], maxChars) : std::string_view();
}

bool DurationFails(std::string_view duration) {
    // Only the first 128 characters are checked for digits, and a sign fails here, so "-5" fails
    // while "" passes as no duration.
    for (char c : FirstChars(duration, kCheckedDurationChars)) {
        if (c < '0' || c > '9')
            return true;
    }
    if (duration.empty())
        return false;
    // "90000" parses to 90000, which is above 86400 and fails; "86400" passes.
    int value = ParseIntText(duration);
    return value > kMaxDuration || value < 0;
}

}  // namespace

RowValidation ValidateRows(ProfileKind kind, const std::vector<ProfileRow>& rows) {
    const bool player = kind == ProfileKind::Player;
    const std::size_t cells = CellCount(kind);
    bool failed[5] = {};
    std::set<std::size_t> failedRows;
    // The rule number indexes both failed[] and the message table below, so the two must keep the
    // same order.
    auto fail = [&](int rule, std::size_t row) {
        failed[rule] = true;
        failedRows.insert(row);
    };

    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::string_view key = Cell(rows[r], 0, kCheckedChars);
        // Duplicates are sought only in rows after r and are compared without case, while a key
        // starting with a space is left to rule 4. Keys "PC1" and "pc1" at rows 0 and 2, for
        // example, mark both rows.
        if (!key.empty() && key.front() != ' ') {
            for (std::size_t later = r + 1; later < rows.size(); ++later) {
                if (platform::EqualsNoCase(key, Cell(rows[later], 0, kCheckedChars))) {
                    fail(0, r);
                    fail(0, later);
                }
            }
        }
        if (!player && DurationFails(Cell(rows[r], 3, kCheckedChars)))
            fail(1, r);
        bool otherCellFilled = false;
        for (std::size_t c = 0; c < cells; ++c) {
            std::string_view cell = Cell(rows[r], c, kCheckedChars);
            if (cell.find_first_of("[]=") != std::string_view::npos)
                fail(2, r);
            if (c > 0 && !cell.empty())
                otherCellFilled = true;
        }
        // An empty key is an error only when another cell has text; wholly empty rows pass here
        // and are dropped on save.
        if (key.empty() && otherCellFilled)
            fail(3, r);
        if (!key.empty() && (key.front() == ' ' || key.back() == ' '))
            fail(4, r);
    }

    const char* messages[5] = {player ? kHostnameMustBeUnique : kContentIdMustBeUnique, kDurationOutOfRange,
                               kInvalidCharacters, player ? kEnterHostname : kEnterContentId,
                               player ? kHostnameSpaces : kContentIdSpaces};
    RowValidation result;
    result.failedRows.assign(failedRows.begin(), failedRows.end());
    // Each broken rule adds its message once, however many rows broke it.
    for (int rule = 0; rule < 5; ++rule) {
        if (failed[rule])
            result.messages.emplace_back(messages[rule]);
    }
    return result;
}

std::vector<ProfileRow> RowsOf(ProfileKind kind, const _QM_PROJECT& data) {
    std::vector<ProfileRow> rows;
    if (kind == ProfileKind::Player) {
        for (const _HCONTENT& e : data.players)
            rows.push_back({e.hostname, e.description1, e.description2, e.description3});
    } else {
        for (const _CCONTENT& e : data.contents) {
            // The duration becomes "%d" text, so 0 shows as "0" rather than as an empty cell.
            rows.push_back({e.content_id, e.agent, e.name, FormatIntText(e.duration), e.description1});
        }
    }
    return rows;
}

SaveRowsResult SaveProfileRows(ProfileKind kind, const std::string& programFolder,
                               const std::string& projectName, _QM_PROJECT& data,
                               const std::vector<ProfileRow>& rows, const std::vector<std::string>& titles,
                               RowValidation& validation) {
    validation = ValidateRows(kind, rows);
    if (!validation.Passed())
        return SaveRowsResult::Invalid;

    auto cell = [](const ProfileRow& row, std::size_t column) {
        // A saved key keeps at most 255 characters and any other cell at most 1023.
        return std::string(Cell(row, column, column == 0 ? kSavedKeyChars : kSavedCellChars));
    };
    auto title = [&titles](std::size_t i) { return i < titles.size() ? titles[i] : std::string(); };
    std::string path = ProfileFilePath(programFolder, projectName, kind);
    ProfileSummary summary;
    bool written;
    if (kind == ProfileKind::Player) {
        // The in-memory entries are replaced before the write, so they hold the rows even when
        // WriteProfile fails.
        data.players.clear();
        for (const ProfileRow& row : rows) {
            if (!cell(row, 0).empty())
                data.players.push_back({cell(row, 0), cell(row, 1), cell(row, 2), cell(row, 3)});
        }
        CClientProfile profile;
        // Summary fields that the code below does not set come from the file, such as a player
        // profile's project.
        profile.ReadSummary(path, summary);
        summary.version = 1;
        summary.description_count = 3;
        summary.description1 = title(0);
        summary.description2 = title(1);
        summary.description3 = title(2);
        written = profile.WriteProfile(path, summary, data.players);
    } else {
        data.contents.clear();
        for (const ProfileRow& row : rows) {
            if (cell(row, 0).empty())
                continue;
            data.contents.push_back(
                {cell(row, 0), cell(row, 1), cell(row, 2), ParseIntText(cell(row, 3)), cell(row, 4)});
        }
        CContentProfile profile;
        profile.ReadSummary(path, summary);
        summary.project = projectName;
        summary.version = 1;
        summary.description_count = 1;
        summary.description1 = title(0);
        written = profile.WriteProfile(path, summary, data.contents);
    }
    return written ? SaveRowsResult::Saved : SaveRowsResult::WriteFailed;
}
