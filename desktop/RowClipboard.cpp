/*
 * Copies grid rows into typed profile entries and turns them back into rows for pasting. Copy
 * first empties both lists, then fills either the player list or the content list, depending on
 * the kind. TakeForPaste emits all players before all contents, each with an empty first cell, and
 * then empties the buffer, so a second paste yields nothing.
 */
#include "desktop/RowClipboard.h"

#include "profile/IntText.h"
#include "profile/Utf8Text.h"

namespace {

// A copied duration is read from its first seven characters, as the grid always has.
constexpr std::size_t kDurationChars = 7;

// A row shorter than the column yields an empty cell instead of reading past its end.
std::string CellOf(const ProfileRow& row, std::size_t column) {
    return column < row.size() ? row[column] : std::string();
}

}  // namespace

void RowClipboard::Copy(ProfileKind kind, const std::vector<ProfileRow>& rows) {
    Clear();
    for (const ProfileRow& row : rows) {
        if (kind == ProfileKind::Player) {
            m_Players.push_back({CellOf(row, 0), CellOf(row, 1), CellOf(row, 2), CellOf(row, 3)});
        } else {
            int duration = ParseIntText(FirstChars(CellOf(row, 3), kDurationChars));
            m_Contents.push_back({CellOf(row, 0), CellOf(row, 1), CellOf(row, 2), duration, CellOf(row, 4)});
        }
    }
}

std::vector<ProfileRow> RowClipboard::TakeForPaste() {
    std::vector<ProfileRow> rows;
    for (const _HCONTENT& e : m_Players)
        rows.push_back({"", e.description1, e.description2, e.description3});
    for (const _CCONTENT& e : m_Contents)
        rows.push_back({"", e.agent, e.name, FormatIntText(e.duration), e.description1});
    Clear();
    return rows;
}

void RowClipboard::Clear() {
    m_Players.clear();
    m_Contents.clear();
}
