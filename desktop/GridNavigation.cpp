/*
 * Maps Tab modifiers to a move and applies it to a grid cell, wrapping across columns and rows.
 */
#include "desktop/GridNavigation.h"

TabMove TabMoveFor(bool ctrl, bool shift) {
    if (ctrl)
        return TabMove::NextRow;
    return shift ? TabMove::PreviousColumn : TabMove::NextColumn;
}

GridCell MoveCell(GridCell from, TabMove move, int rowCount, int columnCount) {
    if (rowCount <= 0 || columnCount <= 0)
        return from;
    // Adding rowCount after % makes negative rows wrap: row -1 in 5 rows gives (-1 % 5 + 5) % 5 =
    // 4.
    auto wrapRow = [rowCount](int row) { return (row % rowCount + rowCount) % rowCount; };
    switch (move) {
        case TabMove::NextRow:
            return {wrapRow(from.row + 1), from.column};
        case TabMove::PreviousColumn:
            if (from.column > 0)
                return {from.row, from.column - 1};
            return {wrapRow(from.row - 1), columnCount - 1};
        case TabMove::NextColumn:
        default:
            if (from.column + 1 < columnCount)
                return {from.row, from.column + 1};
            // From the last column, Tab goes to column 0 of the next row, and from the last row to
            // row 0.
            return {wrapRow(from.row + 1), 0};
    }
}
