#pragma once
// Where the cells of the board lie in its 383 x 383 window: 45-pixel squares from (22, 22), each
// disc 39 x 39 at 2 pixels inside its square.
#include <QPoint>
#include <QRect>

inline constexpr int kBoardWindowSize = 383;
inline constexpr int kCellPitch = 45;
inline constexpr int kDiscSize = 39;

// The cell a click at (x, y) means; division truncates toward zero, so the left and top margins fall
// into the first column and row, and beyond the last ones lie border cells.
inline constexpr int CellAtPoint(int x, int y)
{
    return ((y - 22) / kCellPitch + 1) * 10 + (x - 22) / kCellPitch + 1;
}

inline QPoint DiscTopLeft(int cell)
{
    return {24 + kCellPitch * (cell % 10 - 1), 24 + kCellPitch * (cell / 10 - 1)};
}

// The square that a change of the cell repaints.
inline QRect CellSquare(int cell)
{
    const int row = cell / 10, column = cell % 10;
    return QRect(QPoint(column * kCellPitch - 23, row * kCellPitch - 23),
                 QPoint(column * kCellPitch + 22, row * kCellPitch + 22));
}
