/*
 * Turns a rectangle in a host widget into a colour grid, paints it and handles its mouse and keys.
 * Init stores the host and the rectangle and runs Layout, which gives the cells the rectangles
 * that painting and hit testing later read. The selection is kept as a colour in m_crCurrent, not
 * as an index, so FindCell maps it back to a cell when one is needed. Input changes that colour,
 * repaints the old and new cells and posts the result to the host, whose window procedure passes
 * it on.
 */
#include "controls/fo_drop_color_palette.h"

#include "controls/color_math.h"
#include "controls/fo_color_messages.h"
#include "controls/fo_sys_colors.h"
#include "controls/frame_3d.h"
#include "controls/ui_fonts.h"
#include "controls/win_rect.h"
#include "desktop/widget_windows.h"
#include "platform/message_window.h"

#include <QPainter>
#include <QWidget>

namespace {

// COLORREF keeps red in the low byte, so 0x0000FF is pure red and 0xFF0000 pure blue. Cell k takes
// entry k, row by row, eight to a row. No value occurs twice, which lets a colour stand for
// exactly one cell.
constexpr COLORREF kGridColors[48] = {
    0xFFFFFF, 0xC0C0FF, 0xC0E0FF, 0xC0FFFF, 0xC0FFC0, 0xFFFFC0, 0xFFC0C0, 0xFFC0FF,  //
    0xE0E0E0, 0x8080FF, 0x80E0FF, 0x80FFFF, 0x80FF80, 0xFFFF80, 0xFF8080, 0xFF80FF,  //
    0xC0C0C0, 0x0000FF, 0x00C0FF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF0000, 0xFF00FF,  //
    0x808080, 0x0000C0, 0x0080FF, 0x00C0C0, 0x00C000, 0xC0C000, 0xC00000, 0xC000C0,  //
    0x404040, 0x000080, 0x004080, 0x008080, 0x008000, 0x808000, 0x800000, 0x800080,  //
    0x000000, 0x000040, 0x404080, 0x004040, 0x004000, 0x404000, 0x400000, 0x400040,
};

constexpr int kCaptionStripHeight = 10;
constexpr int kCustomSwatchWidth = 21;

}  // namespace

CFODropColorPaletteControl::CFODropColorPaletteControl() : CFODropColorPaletteControl(48, 8, TRUE) {}

// The cell count must equal m_nRows * m_nColumns where the base LayoutCells and OnKeyDown are
// used, and must not exceed 48 while ResetColors reads kGridColors; a subclass with other cells
// overrides all three.
CFODropColorPaletteControl::CFODropColorPaletteControl(int cellCount, int margin, BOOL captionStrip)
    : m_cells(cellCount), m_nMargin(margin), m_bCaptionStrip(captionStrip)
{
}

void CFODropColorPaletteControl::Init(QWidget* host, COLORREF current, const RECT& area, BOOL popup)
{
    m_rcControl = area;
    m_pHost = host;
    m_crCurrent = current;
    m_bPopup = popup;
    Layout();
}

void CFODropColorPaletteControl::Relayout(const RECT& area)
{
    m_rcControl = area;
    Layout();
}

void CFODropColorPaletteControl::PlaceCustomButton(RECT& r)
{
    m_rcCustom = m_rcCustomCopy = {};
    if (!m_bShowCustom) return;
    m_rcSeparator = {r.left, r.bottom - 22, r.right, r.bottom - 18};
    m_rcCustom = m_rcCustomCopy = {r.left, r.bottom - 18, r.right, r.bottom};
    // Takes 24 pixels from r: 18 for the button, 4 for the separator and 2 as a gap. With r.bottom
    // at 142, the button spans 124 to 142, the separator 120 to 124, and the cells end at 118.
    r.bottom -= 24;
}

void CFODropColorPaletteControl::Layout()
{
    ResetColors();
    RECT r{m_rcControl.left + m_nMargin, m_rcControl.top + 4, m_rcControl.right - m_nMargin,
           m_rcControl.bottom - m_nMargin};
    PlaceCustomButton(r);
    if (m_bPopup) r.top += kCaptionStripHeight;
    LayoutCells(r);
}

void CFODropColorPaletteControl::LayoutCells(const RECT& r)
{
    m_rcCells = r;
    const double width = r.right - r.left, height = r.bottom - r.top;
    // Edges are rounded down from the full size instead of adding up a rounded cell width, so
    // neighbours share an edge and no error builds up. For a height of 104 in six rows, the first
    // edges lie at 0, 17, 34 and 52: cells of 17, 17 and 18 pixels.
    auto columnEdge = [&](int i) { return r.left + static_cast<int>(i * (1.0 / m_nColumns) * width); };
    auto rowEdge = [&](int j) { return r.top + static_cast<int>(j * (1.0 / m_nRows) * height); };
    for (int k = 0; k < static_cast<int>(m_cells.size()); ++k) {
        const int c = k % m_nColumns, row = k / m_nColumns;
        m_cells[k].m_rect = {columnEdge(c), rowEdge(row), columnEdge(c + 1), rowEdge(row + 1)};
        m_cells[k].m_bHexagon = FALSE;
    }
}

void CFODropColorPaletteControl::ResetColors()
{
    for (int k = 0; k < static_cast<int>(m_cells.size()); ++k)
        m_cells[k].SetColor(kGridColors[k]);
}

void CFODropColorPaletteControl::Draw(QPainter& dc)
{
    const CFOSysColors& sys = FoSysColors();
    dc.save();
    dc.setFont(StockFont(DEFAULT_GUI_FONT));
    dc.fillRect(ToQRect(m_rcControl), ToQColor(sys.face));
    if (m_bPopup && m_bCaptionStrip) {
        const RECT strip{m_rcControl.left + m_nMargin, m_rcControl.top + 4, m_rcControl.right - m_nMargin,
                         m_rcControl.top + kCaptionStripHeight};
        dc.fillRect(ToQRect(strip), ToQColor(sys.activeCaption));
    }
    DrawFrameStyle(dc, m_rcControl, m_nFrameStyle);
    int matched = -1;
    for (int k = 0; k < static_cast<int>(m_cells.size()); ++k) {
        m_cells[k].Draw(dc);
        if (m_cells[k].GetColor() == m_crCurrent) matched = k;
    }
    // Drawn after the loop so that neighbouring cells cannot paint over the mark.
    if (matched >= 0) m_cells[matched].DrawSelected(dc);
    if (m_bShowCustom) {
        RECT etched = m_rcSeparator;
        etched.bottom -= 2;
        Draw3dRect(dc, ToQRect(etched), sys.shadow, RGB(255, 255, 255));
        DrawCustomButton(dc, matched < 0);
        if (m_bCustomHot) DrawCustomFocus(dc);
    }
    dc.restore();
}

void CFODropColorPaletteControl::DrawFrameStyle(QPainter& dc, const RECT& rect, int style) const
{
    DrawFoFrame(dc, ToQRect(rect), style);
}

void CFODropColorPaletteControl::DrawCustomButton(QPainter& dc, BOOL selected)
{
    const CFOSysColors& sys = FoSysColors();
    dc.fillRect(ToQRect(m_rcCustom), ToQColor(sys.face));
    // Restored from the copy because an earlier paint may have cut off the swatch's part.
    m_rcCustom = m_rcCustomCopy;
    dc.save();
    dc.setPen(Qt::black);
    if (selected) {
        // A custom colour: its swatch at the right end, the caption in the rest.
        RECT swatch = m_rcCustomCopy;
        swatch.left = swatch.right - kCustomSwatchWidth;
        // The mouse handlers test this narrowed rectangle too, so the swatch does not react to
        // clicks. With a right edge of 192, the swatch starts at 171 and the caption ends at 169.
        m_rcCustom.right = swatch.left - 2;
        Draw3dRect(dc, ToQRect(swatch), sys.shadow, RGB(255, 255, 255));
        const QRect inner = ToQRect(swatch).adjusted(4, 4, -4, -4);
        dc.fillRect(inner, ToQColor(m_crCurrent));
        Draw3dRect(dc, inner, sys.shadow, sys.shadow);
    }
    dc.drawText(ToQRect(m_rcCustom).adjusted(2, 2, -2, -2), Qt::AlignCenter | Qt::TextSingleLine,
                m_strCustomText);
    dc.restore();
}

void CFODropColorPaletteControl::DrawCustomFocus(QPainter& dc) const
{
    CFOColorCellObj::DrawRectSelection(dc, m_rcCustom);
}

int CFODropColorPaletteControl::FindCell(COLORREF color) const
{
    for (int k = 0; k < static_cast<int>(m_cells.size()); ++k)
        if (m_cells[k].GetColor() == color) return k;
    return -1;
}

int CFODropColorPaletteControl::CellAt(int x, int y) const
{
    for (int k = 0; k < static_cast<int>(m_cells.size()); ++k)
        if (m_cells[k].HitTest(x, y)) return k;
    return -1;
}

void CFODropColorPaletteControl::InvalidateRect(const RECT& rect) const
{
    if (m_pHost != nullptr) m_pHost->update(ToQRect(Inflated(rect, 2)));
}

void CFODropColorPaletteControl::InvalidateCell(int index) const
{
    if (index >= 0) InvalidateRect(m_cells[index].GetBounds());
}

void CFODropColorPaletteControl::PostToHost(UINT message, WPARAM wParam, LPARAM lParam) const
{
    if (m_pHost != nullptr) PostMessage(WindowOfWidget(m_pHost), message, wParam, lParam);
}

CFOColorCellObj* CFODropColorPaletteControl::TrackHot(int x, int y)
{
    // Looked up before m_crCurrent is overwritten; afterwards the old cell could no longer be
    // found.
    const int previous = FindCell(m_crCurrent);
    const int hit = CellAt(x, y);
    if (hit < 0) return nullptr;
    m_crCurrent = m_cells[hit].GetColor();
    InvalidateCell(hit);
    InvalidateCell(previous);
    return &m_cells[hit];
}

// Hides a popup host at once, whatever lParam says, so the keyboard preview in OnKeyDown posts its
// message itself instead of calling this.
void CFODropColorPaletteControl::Choose(COLORREF color, LPARAM lParam)
{
    PostToHost(WM_FOCOLOR_CHOSEN, color, lParam);
    if (m_bShowCustom) InvalidateRect(m_rcCustomCopy);
    if (m_bPopup && m_pHost != nullptr) m_pHost->hide();
}

void CFODropColorPaletteControl::Cancel(COLORREF color, LPARAM lParam)
{
    PostToHost(WM_FOCOLOR_CANCEL, color, lParam);
    if (m_bShowCustom) InvalidateRect(m_rcCustomCopy);
    if (m_bPopup && m_pHost != nullptr) m_pHost->hide();
}

void CFODropColorPaletteControl::AskForCustom()
{
    PostToHost(WM_FOCOLOR_CUSTOM, m_crCurrent, 0);
    if (m_bPopup && m_pHost != nullptr) m_pHost->hide();
}

void CFODropColorPaletteControl::TrackCustomHot(QPoint point)
{
    if (m_bShowCustom && Contains(m_rcCustom, {point.x(), point.y()})) {
        m_bCustomHot = TRUE;
        InvalidateRect(m_rcCustom);
    }
}

void CFODropColorPaletteControl::OnMouseMove(QPoint point)
{
    if (TrackHot(point.x(), point.y()) == nullptr) TrackCustomHot(point);
}

void CFODropColorPaletteControl::OnLButtonUp(QPoint point)
{
    if (m_bCustomHot) {
        m_bCustomHot = FALSE;
        InvalidateRect(m_rcCustom);
    }
    // The release point decides, not the press point, so a drag chooses the cell where the button
    // goes up.
    const int hit = CellAt(point.x(), point.y());
    if (hit >= 0) {
        Choose(m_cells[hit].GetColor(), 0);
    } else if (m_bShowCustom && Contains(m_rcCustom, {point.x(), point.y()})) {
        AskForCustom();
    }
}

void CFODropColorPaletteControl::FocusPreviousTabStop() const
{
    if (m_pHost == nullptr) return;
    // The focus chain is a ring, so a widget alone in it is its own predecessor.
    if (QWidget* previous = m_pHost->previousInFocusChain(); previous != nullptr && previous != m_pHost)
        previous->setFocus(Qt::BacktabFocusReason);
}

BOOL CFODropColorPaletteControl::OnEscapeOrEnter(int key)
{
    if (key == Qt::Key_Escape || key == Qt::Key_Cancel) {
        if (m_bPopup) Cancel(m_crCurrent, 0);
        return TRUE;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (m_bPopup) Choose(m_crCurrent, 0);
        return TRUE;
    }
    return FALSE;
}

void CFODropColorPaletteControl::OnKeyDown(int key, BOOL shift)
{
    const int found = FindCell(m_crCurrent);
    // A colour outside the grid moves as if from cell 0.
    const int i = found >= 0 ? found : 0;
    const int last = static_cast<int>(m_cells.size()) - 1;
    int c = i % m_nColumns, r = i / m_nColumns;
    if (OnEscapeOrEnter(key)) return;
    switch (key) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            if (shift || key == Qt::Key_Backtab) {
                FocusPreviousTabStop();
            } else if (m_bShowCustom) {
                AskForCustom();
            }
            return;
        // Left and Right run through the rows as one line and wrap at the ends: Left from index 8
        // (row 1, column 0) gives row 0, column 7, and Left from 0 gives 47.
        case Qt::Key_Left:
            if (i == 0) {
                r = last / m_nColumns, c = last % m_nColumns;
            } else if (c > 0) {
                --c;
            } else {
                --r, c = m_nColumns - 1;
            }
            break;
        case Qt::Key_Right:
            if (i == last) {
                r = c = 0;
            } else if (c < m_nColumns - 1) {
                ++c;
            } else {
                ++r, c = 0;
            }
            break;
        // Up and Down keep the column and wrap: Up from index 3 gives row 5, column 3, which is
        // index 43.
        case Qt::Key_Up:
            r = r > 0 ? r - 1 : m_nRows - 1;
            break;
        case Qt::Key_Down:
            r = r < m_nRows - 1 ? r + 1 : 0;
            break;
        default:
            return;
    }
    const COLORREF next = m_cells[r * m_nColumns + c].GetColor();
    SetCurrent(next);
    // The preview mark lets the drop-down stay open, because CFODropColorPaletteWnd::HidesOnChoice
    // refuses to hide for it.
    PostToHost(WM_FOCOLOR_CHOSEN, next, kFoColorPreview);
}

void CFODropColorPaletteControl::SetCurrent(COLORREF color)
{
    // Both lookups come before the assignment, for the old cell is found through the old colour.
    const int next = FindCell(color);
    const int previous = FindCell(m_crCurrent);
    m_crCurrent = color;
    if (next >= 0) {
        InvalidateCell(next);
    } else {
        InvalidateRect(m_rcCustomCopy);
    }
    InvalidateCell(previous);
}
