#pragma once
// One swatch of the colour pickers: a rectangle of the grid or a hexagon of the honeycomb.
#include "platform/win_types.h"

class QPainter;

class CFOColorCellObj {
public:
    // Inside the hexagon, or inside the rectangle for a rectangular cell.
    BOOL HitTest(int x, int y) const;
    // The face around the cell, then the swatch: a rectangle outlined in the shadow colour, or the
    // hexagon filled.
    void Draw(QPainter& dc) const;
    // The selection frame: white inside, black around it.
    void DrawSelected(QPainter& dc) const;
    // The six points of a hexagon, points up and down, size pixels wide around (x, y).
    void SetHexagon(int x, int y, int size);
    // The rectangle, or the box around a hexagon's points.
    RECT GetBounds() const;

    void SetColor(COLORREF color) { m_color = color; }
    COLORREF GetColor() const { return m_color; }

    // The frame of a selected rectangular cell, also used for the focus of the custom button.
    static void DrawRectSelection(QPainter& dc, const RECT& rect);

    RECT m_rect{};
    int m_nBorder = 1;
    POINT m_points[6]{};
    BOOL m_bHexagon = TRUE;

private:
    COLORREF m_color = 0xFFFFFF;
};
