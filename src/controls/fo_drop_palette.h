#pragma once
// The honeycomb of the more-colours dialog: 127 hexagons in six rings around a white centre, their hue
// running round the circle and their lightness falling outwards, a spacer cell, and a row of 16 greys
// from light grey to black. Otherwise it behaves as the grid; dragging the pressed mouse reports each
// cell passed over, and the arrow keys step through the cells in index order.
#include "controls/fo_drop_color_palette.h"

// The colour of a hue (degrees), lightness and saturation (0..1), as the honeycomb computes it.
COLORREF HoneycombHlsToRgb(int hue, double lightness, double saturation);

class CFODropPaletteControl : public CFODropColorPaletteControl {
public:
    static constexpr int kCellCount = 144;
    static constexpr int kSpacerCell = 127;
    static constexpr int kFirstGreyCell = 128;

    CFODropPaletteControl();

    void Layout() override;
    void LayoutCells(const RECT& r) override;
    void ResetColors() override;
    void OnMouseMove(QPoint point) override;
    void OnKeyDown(int key, BOOL shift) override;
};
