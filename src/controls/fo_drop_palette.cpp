/*
 * Builds and drives a palette of 144 cells: hexagons at 0 to 126, a spacer at 127 and greys at 128
 * to 143. ResetColors computes colours and hexagon places together from the control rectangle,
 * while LayoutCells places just the greys, so a new size needs both, which Layout sees to. The
 * base class then paints and hit-tests the cells through the same vector. Moving the pressed mouse
 * over a cell posts a choice at once, where the grid waits for the release.
 */
#include "controls/fo_drop_palette.h"

#include "controls/fo_color_messages.h"
#include "controls/fo_sys_colors.h"

#include <QPoint>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr int kRings = 6;
constexpr int kGreyCount = 16;
constexpr int kGreyRowDivisions = 9;
constexpr int kRoomForGreys = 30;
constexpr float kHalfSqrt3 = 0.8660254f;
// Ring walks start at the rightmost cell and go down-left first (screen y grows downwards).
constexpr float kDirections[6][2] = {{-0.5f, kHalfSqrt3}, {-1.0f, 0.0f}, {-0.5f, -kHalfSqrt3},
                                     {0.5f, -kHalfSqrt3}, {1.0f, 0.0f},  {0.5f, kHalfSqrt3}};

// Rises from m1 to m2 over 0 to 60 degrees, stays at m2 up to 180, falls back by 240 and then
// stays at m1. One turn of correction is enough for angles between -360 and 720.
float HueChannel(float m1, float m2, float t)
{
    if (t > 360) t -= 360;
    if (t < 0) t += 360;
    if (t < 60) return m1 + (m2 - m1) * t * 0.016666668f;
    if (t < 180) return m2;
    if (t < 240) return m1 + (m2 - m1) * (240 - t) * 0.016666668f;
    return m1;
}

}  // namespace

// Red, green and blue read the same curve 120 degrees apart. Hue 0, lightness 0.5 and saturation 1
// give m2 = 1 and m1 = 0, so the angles 120, 0 and -120 yield RGB(255, 0, 0).
COLORREF HoneycombHlsToRgb(int hue, double lightness, double saturation)
{
    if (saturation == 0) {
        const int grey = static_cast<int>(lightness * 255);
        return RGB(grey, grey, grey);
    }
    const float m2 = static_cast<float>(lightness <= 0.5 ? lightness * (1 + saturation)
                                                         : lightness + saturation - lightness * saturation);
    const float m1 = static_cast<float>(2 * lightness) - m2;
    auto channel = [&](int t) { return static_cast<int>(HueChannel(m1, m2, static_cast<float>(t)) * 255); };
    return RGB(channel(hue + 120), channel(hue), channel(hue - 120));
}

CFODropPaletteControl::CFODropPaletteControl() : CFODropColorPaletteControl(kCellCount, 5, FALSE) {}

void CFODropPaletteControl::Layout()
{
    ResetColors();
    RECT r{m_rcControl.left + m_nMargin, m_rcControl.top + m_nMargin, m_rcControl.right - m_nMargin,
           m_rcControl.bottom - m_nMargin};
    PlaceCustomButton(r);
    LayoutCells(r);
}

void CFODropPaletteControl::ResetColors()
{
    // The honeycomb sits in a square centred in the room above the greys.
    RECT square = m_rcControl;
    square.bottom -= kRoomForGreys;
    const int width = square.right - square.left, height = square.bottom - square.top;
    if (height < width) {
        square.left += (width - height) / 2;
        square.right -= (width - height) / 2;
    } else {
        square.top += (height - width) / 2;
        square.bottom -= (height - width) / 2;
    }
    const int side = std::min(square.right - square.left, square.bottom - square.top);
    // The widest row holds 13 cells, the centre and six on either side; a side of 260 gives s =
    // 21.
    const int s = side / 13 + 1;
    const int cx = (square.left + square.right) / 2, cy = (square.top + square.bottom) / 2;

    int index = 0;
    m_cells[index].SetColor(0xFFFFFF);
    m_cells[index].m_bHexagon = TRUE;
    m_cells[index++].SetHexagon(cx, cy, s);
    // Ring n has six sides of n cells, so the walk fills 6 * 21 = 126 cells after the centre and
    // ends just before kSpacerCell.
    for (int n = 1; n <= kRings; ++n) {
        const double lightness = (7 - n) / 7.0 + 0.1;
        int x = cx + n * s, y = cy;
        for (const auto& d : kDirections) {
            // Truncation towards zero makes opposite steps cancel exactly, so the ring closes on
            // its start: s = 21 gives -10 and 18 on the first side, 10 and -18 on the fourth.
            const int stepX = static_cast<int>(static_cast<float>(s) * d[0]);
            const int stepY = static_cast<int>(static_cast<float>(s) * d[1]);
            for (int k = 0; k < n; ++k) {
                // Angle 0 lies to the right and grows clockwise, because screen y points down.
                const int hue = static_cast<int>(std::atan2(y - cy, x - cx) * 180.0 / std::numbers::pi);
                m_cells[index].SetColor(HoneycombHlsToRgb(hue, lightness, 1.0));
                m_cells[index].m_bHexagon = TRUE;
                m_cells[index++].SetHexagon(x, y, s);
                x += stepX;
                y += stepY;
            }
        }
    }
    // The spacer has no area: it is never painted visibly and never hit.
    CFOColorCellObj& spacer = m_cells[kSpacerCell];
    spacer.SetColor(FoSysColors().face);
    spacer.m_rect = {};
    for (POINT& p : spacer.m_points)
        p = {};
    for (int k = 0; k < kGreyCount - 1; ++k) {
        // Runs from 240 down to 30 in steps of 15; the sixteenth cell is set to black separately.
        const int grey = 0xF0 - 0x0F * k;
        m_cells[kFirstGreyCell + k].SetColor(RGB(grey, grey, grey));
    }
    m_cells[kCellCount - 1].SetColor(0);
}

void CFODropPaletteControl::LayoutCells(const RECT& r)
{
    m_rcCells = r;
    const double width = r.right - r.left, height = r.bottom - r.top;
    auto columnEdge = [&](int i) { return r.left + static_cast<int>(i * width / kGreyCount); };
    // The greys take the bottom ninth of r: a height of 90 puts them in the last 10 pixels.
    const int top = r.top + static_cast<int>((kGreyRowDivisions - 1) * height / kGreyRowDivisions);
    for (int c = 0; c < kGreyCount; ++c) {
        CFOColorCellObj& cell = m_cells[kFirstGreyCell + c];
        cell.m_rect = {columnEdge(c), top, columnEdge(c + 1), r.bottom};
        cell.m_bHexagon = FALSE;
    }
}

void CFODropPaletteControl::OnMouseMove(QPoint point)
{
    if (const CFOColorCellObj* cell = TrackHot(point.x(), point.y())) {
        Choose(cell->GetColor(), 0);
    } else {
        TrackCustomHot(point);
    }
}

void CFODropPaletteControl::OnKeyDown(int key, BOOL)
{
    const int found = FindCell(m_crCurrent);
    int i = found >= 0 ? found : 0;
    if (OnEscapeOrEnter(key)) return;
    switch (key) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            FocusPreviousTabStop();
            return;
        case Qt::Key_Left:
        case Qt::Key_Up:
            i = i == 0 ? kCellCount - 1 : i - 1;
            break;
        case Qt::Key_Right:
        case Qt::Key_Down:
            i = i == kCellCount - 1 ? 0 : i + 1;
            break;
        default:
            return;
    }
    SetCurrent(m_cells[i].GetColor());
    PostToHost(WM_FOCOLOR_CHOSEN, m_cells[i].GetColor(), 0);
}
