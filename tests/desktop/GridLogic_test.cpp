// The profile grid's rules that need no display: Tab moves, the copy buffer, the search, titles, sorting.
#include <gtest/gtest.h>

#include "desktop/GridColumns.h"
#include "desktop/GridNavigation.h"
#include "desktop/QuillmarkTexts.h"
#include "desktop/RowClipboard.h"
#include "desktop/RowSearch.h"

// Each case gives a start cell, the Ctrl and Shift state and the expected cell on a grid of 3 rows
// and 4 columns. Traced from the table: plain Tab steps right and wraps to column 0 of the next
// row, and from {2,3} back to {0,0}. Shift steps left and wraps the other way. Ctrl steps down a
// column and wraps from row 2 back to row 0. Ctrl+Shift from {2,1} also lands on {0,1}.
TEST(GridNavigation, TabMovesWrapAroundTheGrid) {
    struct Case {
        GridCell from;
        bool ctrl, shift;
        GridCell to;
    };
    // A grid of 3 rows and 4 columns.
    const Case cases[] = {
        {{0, 0}, false, false, {0, 1}}, {{0, 3}, false, false, {1, 0}}, {{2, 3}, false, false, {0, 0}},
        {{1, 2}, false, true, {1, 1}},  {{1, 0}, false, true, {0, 3}},  {{0, 0}, false, true, {2, 3}},
        {{0, 2}, true, false, {1, 2}},  {{2, 2}, true, false, {0, 2}},  {{2, 1}, true, true, {0, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MoveCell(c.from, TabMoveFor(c.ctrl, c.shift), 3, 4), c.to)
            << c.from.row << "," << c.from.column << " ctrl " << c.ctrl << " shift " << c.shift;
    }
    // A NextColumn move on a 1-by-1 grid wraps back onto the start cell.
    EXPECT_EQ(MoveCell({0, 0}, TabMove::NextColumn, 1, 1), (GridCell{0, 0})) << "one cell: stays";
    // With zero rows MoveCell returns the start cell as given, even row 4, which lies outside the
    // grid.
    EXPECT_EQ(MoveCell({4, 2}, TabMove::NextRow, 0, 5), (GridCell{4, 2})) << "no rows: nothing to move to";
}

TEST(RowClipboard, PastesEverythingButTheKeyOnce) {
    RowClipboard clipboard;
    EXPECT_TRUE(clipboard.IsEmpty());
    // The second player row has only two fields, and the paste pads it with empty strings to the
    // four player columns. The key field of every pasted row is emptied.
    clipboard.Copy(ProfileKind::Player, {{"p1", "Oslo", "Lobby", ""}, {"p2", "Bergen"}});
    EXPECT_EQ(clipboard.TakeForPaste(),
              (std::vector<ProfileRow>{{"", "Oslo", "Lobby", ""}, {"", "Bergen", "", ""}}));
    EXPECT_TRUE(clipboard.IsEmpty()) << "a paste empties the buffer";

    // A duration is taken as an integer from its first seven characters.
    clipboard.Copy(ProfileKind::Content, {{"c1", "ag", "a.mp4", "12a", "d"},
                                          {"c2", "ag", "b.mp4", "", ""},
                                          {"c3", "ag", "c.mp4", "12345678", ""}});
    // Traced: "12a" keeps its leading digits as 12, an empty duration becomes 0, and "12345678" is
    // cut to "1234567" before it is read.
    EXPECT_EQ(clipboard.TakeForPaste(), (std::vector<ProfileRow>{{"", "ag", "a.mp4", "12", "d"},
                                                                 {"", "ag", "b.mp4", "0", ""},
                                                                 {"", "ag", "c.mp4", "1234567", ""}}));
}

TEST(RowSearch, CaseSensitiveSubstringOverTheSearchedColumns) {
    // Row 3 holds its match only in a third column, past the two entries of the character limits,
    // so no case finds it. Row 0 holds "ABC", which only the upper-case needle matches.
    const std::vector<std::vector<std::string>> rows = {
        {"ABC", "lobby"}, {"xabcx", ""}, {"p3", "Oslo:abc"}, {"p4", "", "abc beyond"}, {"p5", "1234567abc"}};
    struct Case {
        std::string needle;
        std::vector<std::size_t> chars;
        RowSearchStatus status;
        std::vector<std::size_t> found;
    };
    // A limit of 0 searches the whole column. With 8 on the second column, "Oslo:abc" still has
    // its match within the first eight characters, while "1234567abc" is cut to "1234567a" and row
    // 4 drops out.
    const Case cases[] = {
        {"abc", {0, 0}, RowSearchStatus::Found, {1, 2, 4}}, {"ABC", {0, 0}, RowSearchStatus::Found, {0}},
        {"abc", {0, 8}, RowSearchStatus::Found, {1, 2}},  // the second column looked at on 8 characters
        {"zzz", {0, 0}, RowSearchStatus::NoResults, {}},    {"", {0, 0}, RowSearchStatus::NoKey, {}},
    };
    for (const Case& c : cases) {
        RowSearchResult result = SearchRows(c.needle, rows, c.chars);
        EXPECT_EQ(result.status, c.status) << c.needle;
        EXPECT_EQ(result.rows, c.found) << c.needle;
    }
    // With no rows at all, a non-empty needle reports NoResults, not NoKey.
    EXPECT_EQ(SearchRows("a", {}, {0}).status, RowSearchStatus::NoResults);
}

TEST(GridColumns, TitlesAndTheirRules) {
    ProfileSummary summary;
    summary.description2 = "Floor";
    std::vector<GridColumn> player = GridColumnsOf(ProfileKind::Player, summary);
    ASSERT_EQ(player.size(), 4u);
    EXPECT_EQ(player[0].title, "Hostname");
    EXPECT_EQ(player[1].title, "Description-1");
    // A description title set in the summary replaces the default; the titles left empty keep the
    // "Description-N" form.
    EXPECT_EQ(player[2].title, "Floor");
    EXPECT_EQ(player[3].title, "Description-3");
    std::vector<GridColumn> content = GridColumnsOf(ProfileKind::Content, summary);
    ASSERT_EQ(content.size(), 5u);
    EXPECT_EQ(content[3].title, "Duration");
    EXPECT_EQ(content[4].title, "Description-1");

    // DescriptionTitles drops the fixed leading columns, one for players and four for contents,
    // and keeps only the description titles.
    EXPECT_EQ(DescriptionTitles(ProfileKind::Player, {"Hostname", "a", "b", "c"}),
              (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(DescriptionTitles(ProfileKind::Content, {"Content ID", "Agent", "Filename", "Duration", "d"}),
              (std::vector<std::string>{"d"}));

    // An empty result means the title is accepted, and an empty title passes too.
    EXPECT_EQ(CheckColumnTitle("Floor"), "");
    EXPECT_EQ(CheckColumnTitle(""), "");
    for (const char* bad : {"a=b", "[x", "y]"})
        EXPECT_EQ(CheckColumnTitle(bad), kInvalidCharacters) << bad;
    // Spaces at either end get their own message, not kInvalidCharacters.
    for (const char* bad : {" Floor", "Floor "})
        EXPECT_EQ(CheckColumnTitle(bad), qmtext::kTitleSpaces) << bad;
}

// "A" and "a" compare equal and keep the order they had before the sort. In the second sort {"C"}
// has no second field and comes first, ahead of "1", and each row moves with all of its fields.
TEST(GridColumns, SortIgnoresCaseAndKeepsRowsWhole) {
    std::vector<ProfileRow> rows = {{"b", "2"}, {"A", "1"}, {"a", "3"}, {"C"}};
    SortRowsByColumn(rows, 0);
    EXPECT_EQ(rows, (std::vector<ProfileRow>{{"A", "1"}, {"a", "3"}, {"b", "2"}, {"C"}}));
    SortRowsByColumn(rows, 1);
    EXPECT_EQ(rows, (std::vector<ProfileRow>{{"C"}, {"A", "1"}, {"b", "2"}, {"a", "3"}}));
}
