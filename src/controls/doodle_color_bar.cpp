/*
 * Paints a strip of colour cells beside two overlapping swatches and turns clicks on the cells
 * into the current foreground and background colours. A press finds its cell with CellAt, stores
 * the colour, repaints what changed and reports through Notify; a left double click can also
 * change the cell itself. Colours that arrive as messages in WindowProc are stored and repainted
 * but not reported, so a window that answers a report by setting a colour starts no loop.
 */
#include "controls/doodle_color_bar.h"

#include "controls/color_math.h"
#include "controls/coloured_tip.h"
#include "controls/frame_3d.h"
#include "controls/more_colors_dlg.h"
#include "controls/system_colors.h"
#include "controls/win_rect.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <iterator>

namespace {

// A COLORREF keeps red in its low byte, so 0x0000FF is red and 0xFF0000 is blue. The first 14
// entries fill the upper row, the rest the lower one.
constexpr COLORREF kDefaultColors[CDoodleColorBar::kCellCount] = {
    0x000000, 0x808080, 0x000080, 0x008080, 0x008000, 0x808000, 0x800000,
    0x800080, 0x408080, 0x404000, 0xFF8000, 0x804000, 0xFF0040, 0x004080,  //
    0xFFFFFF, 0xC0C0C0, 0x0000FF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF0000,
    0xFF00FF, 0x80FFFF, 0x80FF00, 0xFFFF80, 0xFF8080, 0x8000FF, 0x4080FF,
};
constexpr int kCellsPerRow = 14;
constexpr QRect kForeSwatch(4, 4, 8, 8);
constexpr QRect kBackSwatch(8, 8, 8, 8);
constexpr QRect kTipArea(20, 0, 140, 20);
constexpr COLORREF kFace = 0xFFF1D8;
constexpr COLORREF kCellFrame = 0xE8D0B1;
constexpr const char* kTip =
    "设置前景色请左击相应颜色，\r\n设置背景色请右击相应颜色\r\n\r\n当为渐变填充时:\r\n前景色为左上角颜色，\r\n"
    "背景色为右下角颜色";

void DrawSwatch(QPainter& dc, const QRect& swatch, COLORREF color)
{
    dc.fillRect(swatch, ToQColor(color));
    Draw3dRect(dc, swatch, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
}

}  // namespace

CDoodleColorBar::CDoodleColorBar()
{
    std::copy(std::begin(kDefaultColors), std::end(kDefaultColors), m_cellColors);
    for (int i = 0; i < kCellsPerRow; ++i) {
        // Cells are 8 x 8 at a step of 10, which leaves one pixel on each side for the frame. Cell
        // 13 spans x from 151 to 159, so its frame ends at the strip's width of 160.
        m_cellRects[i] = {21 + 10 * i, 1, 29 + 10 * i, 9};
        m_cellRects[kCellsPerRow + i] = {21 + 10 * i, 11, 29 + 10 * i, 19};
    }
}

CDoodleColorBar::~CDoodleColorBar()
{
    DestroyWindow();
}

BOOL CDoodleColorBar::Create(QWidget* parent, UINT id)
{
    setParent(parent);
    setObjectName(QString::number(id));
    setGeometry(0, 0, 160, 20);
    hide();
    return CreateWindowHandle();
}

void CDoodleColorBar::Notify(UINT message, COLORREF* color) const
{
    // The receiver gets the address of the strip's own member, not of a copy, and SendMessage
    // returns only after it has handled the message.
    if (m_hNotify != nullptr) ::SendMessage(m_hNotify, message, reinterpret_cast<WPARAM>(color), 0);
}

LRESULT CDoodleColorBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A zero wParam carries no colour to read, so such a message goes on to the base class.
    if ((message == WM_DOODLE_SETFORECOLOR || message == WM_DOODLE_SETBACKCOLOR) && wParam != 0) {
        const COLORREF color = *reinterpret_cast<const COLORREF*>(wParam);
        if (message == WM_DOODLE_SETFORECOLOR) {
            m_crFore = color;
            update(kForeSwatch);
        } else {
            m_crBack = color;
            update(kForeSwatch.united(kBackSwatch));
        }
        return 0;
    }
    return MessageWindow::WindowProc(message, wParam, lParam);
}

int CDoodleColorBar::CellAt(QPoint point) const
{
    for (int i = 0; i < kCellCount; ++i)
        if (Contains(m_cellRects[i], {point.x(), point.y()})) return i;
    return -1;
}

bool CDoodleColorBar::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (kTipArea.contains(help->pos())) {
            QToolTip::showText(help->globalPos(), ColouredTip(kTip, kChatTipColour, 160), this, kTipArea);
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QWidget::event(event);
}

void CDoodleColorBar::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    dc.fillRect(rect(), ToQColor(kFace));
    for (const RECT& cell : m_cellRects)
        Draw3dRect(dc, ToQRect(Inflated(cell, 1)), kCellFrame, kCellFrame);
    Draw3dRect(dc, QRect(0, 0, 20, 20), GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    // The background swatch goes first because the two overlap from (8, 8) to (11, 11), where the
    // foreground must stay on top.
    DrawSwatch(dc, kBackSwatch, m_crBack);
    DrawSwatch(dc, kForeSwatch, m_crFore);
    for (int i = 0; i < kCellCount; ++i)
        dc.fillRect(ToQRect(m_cellRects[i]), ToQColor(m_cellColors[i]));
}

void CDoodleColorBar::mousePressEvent(QMouseEvent* event)
{
    const int cell = CellAt(event->position().toPoint());
    if (cell < 0) return;
    if (event->button() == Qt::LeftButton) {
        m_crFore = m_cellColors[cell];
        update(kForeSwatch);
        Notify(WM_DOODLE_FORECOLOR, &m_crFore);
    } else if (event->button() == Qt::RightButton) {
        m_crBack = m_cellColors[cell];
        update(kForeSwatch.united(kBackSwatch));
        Notify(WM_DOODLE_BACKCOLOR, &m_crBack);
    }
}

void CDoodleColorBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int cell = CellAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || cell < 0) return;
    // Qt delivers the first click of the pair as an ordinary press, which has already made this
    // cell's colour the foreground; the dialog starts from it. Cancelling keeps that choice and
    // leaves the cell as it was.
    COLORREF color = m_crFore;
    if (!RunStandardColorDialog(this, color)) return;
    m_cellColors[cell] = m_crFore = color;
    Notify(WM_DOODLE_FORECOLOR, &m_crFore);
    update();
}
