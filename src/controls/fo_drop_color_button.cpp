/*
 * A button that shows a colour beside an arrow and opens a colour popup on a click or the Down
 * key. It is a message window as well: the popup gets it as host, and the pickers' messages reach
 * WindowProc, which takes the colour, closes the popup where the message ends it, and reports to
 * m_hNotify. m_bPressed keeps the pressed look between those messages, and m_bPopupOpen decides
 * whether a choice or a cancel may set the colour.
 */
#include "controls/fo_drop_color_button.h"

#include "controls/color_math.h"
#include "controls/fo_color_messages.h"
#include "controls/fo_sys_colors.h"
#include "controls/frame_3d.h"
#include "controls/more_colors_dlg.h"
#include "controls/system_colors.h"
#include "controls/win_rect.h"
#include "desktop/widget_windows.h"

#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int kEdge = 2;         // the edge of a sunken frame
constexpr int kScrollThumb = 16;  // the size of a scroll-bar arrow
constexpr int kArrowSize = std::max(kScrollThumb, 5 * kEdge);

void DrawDownArrow(QPainter& dc, const QRect& box, BOOL pushed, BOOL disabled)
{
    dc.fillRect(box, ToQColor(GetSysColor(COLOR_BTNFACE)));
    if (pushed) {
        Draw3dRect(dc, box, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW));
    } else {
        Draw3dRect(dc, box, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW));
        Draw3dRect(dc, box.adjusted(1, 1, -1, -1), GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
    }
    // The arrow moves one pixel right and down while pushed.
    const QPoint c = box.center() + (pushed ? QPoint(1, 1) : QPoint(0, 0));
    const QPoint tip[] = {c + QPoint(-3, -1), c + QPoint(3, -1), c + QPoint(0, 2)};
    dc.save();
    dc.setPen(Qt::NoPen);
    dc.setBrush(ToQColor(GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT)));
    dc.drawPolygon(tip, 3);
    dc.restore();
}

}  // namespace

CFODropColorButton::CFODropColorButton(UINT id, QWidget* parent, QWidget* notify)
    : QPushButton(parent), m_nId(id)
{
    CreateWindowHandle();
    // Without a notify widget the parent's window gets the messages.
    m_hNotify = WindowOfWidget(notify != nullptr ? notify : parent);
    AdjustSize();
    connect(this, &QPushButton::clicked, this, [this] { OpenPopup(); });
}

CFODropColorButton::~CFODropColorButton()
{
    // The popup has this button as its host, so it goes while the button's window handle still
    // exists.
    m_pPopup.reset();
    DestroyWindow();
}

void CFODropColorButton::AdjustSize()
{
    // The width is at least 2 * (16 + 2) = 36 and the height is 16 + 4 = 20. At width 60 the arrow
    // box runs from 42 to 58, inside the 2-pixel edge.
    const int width = std::max(2 * (kArrowSize + kEdge), this->width());
    const int height = kArrowSize + 2 * kEdge;
    resize(width, height);
    m_rcArrow = {width - kArrowSize - kEdge, kEdge, width - kEdge, height - kEdge};
    update();
}

void CFODropColorButton::OpenPopup()
{
    m_bPressed = TRUE;
    const QRect button(mapToGlobal(QPoint(0, 0)), size());
    m_pPopup = std::make_unique<CFODropColorPopupWnd>();
    if (m_pPopup->CreatePopup(WS_POPUP | WS_VISIBLE | kPopupBelowButton, button, this, m_crColor, kPopupWidth,
                              kPopupHeight))
        m_bPopupOpen = TRUE;
    update();
}

void CFODropColorButton::ClosePopup()
{
    m_pPopup.reset();
    m_bPopupOpen = FALSE;
}

void CFODropColorButton::NotifyChosen(UINT message, COLORREF before)
{
    ::SendMessage(m_hNotify, message, m_crColor, m_nId);
    // WM_FOCOLOR_CHANGED follows the choice and only for a new colour; a cancel does not send it.
    // As each preview counts as a choice, previewing red over black sends it, and then choosing
    // red does not.
    if (message == WM_FOCOLOR_CHOSEN && m_crColor != before)
        ::SendMessage(m_hNotify, WM_FOCOLOR_CHANGED, m_crColor, m_nId);
    update();
}

LRESULT CFODropColorButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto color = static_cast<COLORREF>(wParam);
    // Kept before SetColor can replace it, for NotifyChosen to compare with.
    const COLORREF before = m_crColor;
    switch (message) {
        case WM_FOCOLOR_CHOSEN:
            // A preview leaves the button pressed and the popup open, but it still sets the colour
            // and is reported, with the button's id in place of kFoColorPreview.
            if (lParam != kFoColorPreview) m_bPressed = FALSE;
            if (m_bPopupOpen) {
                SetColor(color);
                if (lParam != kFoColorPreview) ClosePopup();
            }
            NotifyChosen(WM_FOCOLOR_CHOSEN, before);
            return TRUE;
        case WM_FOCOLOR_CANCEL:
            m_bPressed = FALSE;
            if (m_bPopupOpen) {
                // Previews may already have changed m_crColor, so a cancel sets the colour that
                // its message carries.
                SetColor(color);
                ClosePopup();
            }
            NotifyChosen(WM_FOCOLOR_CANCEL, before);
            return TRUE;
        case WM_FOCOLOR_CUSTOM: {
            m_bPressed = FALSE;
            CMoreColorsDlg dialog;
            dialog.m_crColor = color;
            const BOOL ok = dialog.DoModal() == IDOK;
            if (ok) SetColor(dialog.m_crColor);
            if (m_bPopupOpen) {
                // With the popup open, a cancelled dialog sets the colour it was started with. The
                // host gets WM_FOCOLOR_CHOSEN either way, and WM_FOCOLOR_CHANGED only if the
                // colour differs from before.
                SetColor(ok ? dialog.m_crColor : color);
                ClosePopup();
            }
            NotifyChosen(WM_FOCOLOR_CHOSEN, before);
            return TRUE;
        }
        default:
            return MessageWindow::WindowProc(message, wParam, lParam);
    }
}

void CFODropColorButton::keyPressEvent(QKeyEvent* event)
{
    // Handled here and not passed on, since QPushButton would use the key to move the focus.
    if (event->key() == Qt::Key_Down) {
        OpenPopup();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void CFODropColorButton::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    dc.fillRect(rect(), ToQColor(FoSysColors().windowFrame));
    // isDown covers the mouse press itself; m_bPressed covers the time after the release while the
    // popup is up.
    DrawItem(dc, m_bPressed || isDown(), hasFocus());
}

void CFODropColorButton::DrawItem(QPainter& dc, BOOL selected, BOOL focused) const
{
    DrawDownArrow(dc, ToQRect(m_rcArrow), selected, !isEnabled());
    QRect box = rect();
    Draw3dRect(dc, box, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    Draw3dRect(dc, box.adjusted(1, 1, -1, -1), GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT));
    box.adjust(kEdge, kEdge, -kEdge, -kEdge);
    // What is left beside the arrow: at width 60 the box covers columns 2 to 41 and the arrow
    // starts at 42.
    box.setWidth(box.width() - kArrowSize);
    const BOOL lit = selected || focused;
    dc.fillRect(box, lit ? ToQColor(FoSysColors().activeCaption) : QColor(Qt::white));
    box.adjust(2, 0, -2, 0);
    dc.save();
    dc.setClipRect(box);
    const QRect swatch = box.adjusted(2, 2, -2, -2);
    dc.fillRect(swatch, ToQColor(m_crColor));
    Draw3dRect(dc, swatch, lit ? 0xFFFFFF : 0, lit ? 0xFFFFFF : 0);
    if (lit) {
        QPen dotted(Qt::black, 1, Qt::DotLine);
        dc.setPen(dotted);
        dc.setBrush(Qt::NoBrush);
        // drawRect with a one-pixel pen reaches one pixel past the rectangle's size, hence the -1.
        // The black dots fall on the white frame just drawn, so the line alternates and shows on
        // any colour.
        dc.drawRect(swatch.adjusted(0, 0, -1, -1));
    }
    dc.restore();
}
