// Public: where Tab, Ctrl+Tab and Shift+Tab take the cell editor of the profile grid.
#pragma once

enum class TabMove {
    NextColumn,      // Tab: after the last column, column 0 of the next row
    PreviousColumn,  // Shift+Tab: before column 0, the last column of the previous row
    NextRow,         // Ctrl+Tab: the same column of the next row
};

struct GridCell {
    int row = 0;
    int column = 0;
    bool operator==(const GridCell&) const = default;
};

/// Ctrl wins over Shift.
TabMove TabMoveFor(bool ctrl, bool shift);

/// The cell after `from`; past the last row comes row 0, before row 0 the last row. A grid without rows
/// or columns keeps `from`.
GridCell MoveCell(GridCell from, TabMove move, int rowCount, int columnCount);
