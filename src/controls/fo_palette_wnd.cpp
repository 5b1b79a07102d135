/*
 * Connects a palette to Qt events and to a notify window. Create makes the window handle and then
 * the palette, input events go into the palette, and the palette posts its results back to this
 * window, where WindowProc posts them on to the notify window. Subclasses supply the palette
 * through MakePalette and decide through HidesOnChoice which choices close a popup. The event
 * handlers test for a null palette because Qt can deliver events before Create has made one.
 */
#include "controls/fo_palette_wnd.h"

#include "controls/fo_color_messages.h"
#include "controls/fo_drop_palette.h"
#include "controls/fo_sys_colors.h"
#include "controls/win_rect.h"
#include "desktop/widget_windows.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

PaletteHostWnd::PaletteHostWnd() = default;

PaletteHostWnd::~PaletteHostWnd()
{
    DestroyWindow();
}

BOOL PaletteHostWnd::Create(DWORD style, const QRect& rect, QWidget* notify, COLORREF color, BOOL popup)
{
    m_hNotify = WindowOfWidget(notify);
    if (m_hNotify == nullptr) return FALSE;
    if (style & WS_POPUP) {
        setParent(notify, Qt::Popup);
    } else {
        setParent(notify);
    }
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(rect);
    // The palette posts its results to this window's handle, so the handle must exist before the
    // palette does.
    if (!CreateWindowHandle()) return FALSE;
    m_pPalette = MakePalette();
    m_pPalette->Init(this, color, ToRect(QRect(QPoint(0, 0), rect.size())), popup);
    // setParent hides a widget, so showing it comes last.
    if (style & WS_VISIBLE) show();
    return TRUE;
}

LRESULT PaletteHostWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        case WM_FOCOLOR_CHOSEN:
            ::PostMessage(m_hNotify, message, wParam, lParam);
            // Arrow-key previews must leave the drop-down open, so the host type decides by
            // lParam.
            if (m_pPalette->IsPopup() && HidesOnChoice(lParam)) hide();
            return 0;
        case WM_FOCOLOR_CANCEL:
        case WM_FOCOLOR_CUSTOM:
            ::PostMessage(m_hNotify, message, wParam, lParam);
            if (m_pPalette->IsPopup()) hide();
            return 0;
        default:
            return MessageWindow::WindowProc(message, wParam, lParam);
    }
}

void PaletteHostWnd::paintEvent(QPaintEvent*)
{
    if (m_pPalette == nullptr) return;
    QPainter dc(this);
    m_pPalette->Draw(dc);
}

void PaletteHostWnd::resizeEvent(QResizeEvent*)
{
    if (m_pPalette != nullptr) m_pPalette->Relayout(ToRect(rect()));
}

void PaletteHostWnd::mousePressEvent(QMouseEvent* event)
{
    // A drop-down sees presses elsewhere too: the base closes it for them.
    if (!rect().contains(event->position().toPoint())) {
        QWidget::mousePressEvent(event);
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    setFocus(Qt::MouseFocusReason);
    // The press counts as a first move, which highlights the cell under it without waiting for
    // motion.
    mouseMoveEvent(event);
}

void PaletteHostWnd::mouseMoveEvent(QMouseEvent* event)
{
    // The palette follows the mouse only while its button holds it to this window.
    if (m_pPalette != nullptr && (event->buttons() & Qt::LeftButton))
        m_pPalette->OnMouseMove(event->position().toPoint());
}

// On a release buttons() no longer holds the released button, so button() is tested instead.
void PaletteHostWnd::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_pPalette != nullptr && event->button() == Qt::LeftButton)
        m_pPalette->OnLButtonUp(event->position().toPoint());
}

void PaletteHostWnd::keyPressEvent(QKeyEvent* event)
{
    if (m_pPalette != nullptr)
        m_pPalette->OnKeyDown(event->key(), (event->modifiers() & Qt::ShiftModifier) ? TRUE : FALSE);
}

void PaletteHostWnd::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange) {
        // The colours are cached, so without this the repaint would use the old ones.
        FoSysColors().Refresh();
        update();
    }
    QWidget::changeEvent(event);
}

bool PaletteHostWnd::focusNextPrevChild(bool)
{
    // False makes Qt pass Tab on to keyPressEvent instead of moving the focus.
    return false;
}

std::unique_ptr<CFODropColorPaletteControl> CFODropColorPaletteWnd::MakePalette() const
{
    return std::make_unique<CFODropColorPaletteControl>();
}

BOOL CFODropColorPaletteWnd::HidesOnChoice(LPARAM lParam) const
{
    return lParam != kFoColorPreview;
}

QRect CFODropColorPopupWnd::PlacePopup(DWORD style, const QRect& button, QSize size, const QRect& workArea)
{
    const RECT b = ToRect(button), area = ToRect(workArea);
    const int w = size.width(), h = size.height();
    // Flips above the button when the bottom edge would reach or pass that of the work area. With
    // the button from 500 to 524, a height of 150 and an area ending at 600, 674 is too low and y
    // becomes 350.
    const int y = b.bottom + h >= area.bottom ? b.top - h : b.bottom;
    int x = 0;
    if (style & kPopupBelowButton) {
        x = b.left + w >= area.right ? b.right - w : b.left;
    } else {
        x = b.right + w >= area.right ? b.left - w : b.right;
    }
    return QRect(x, y, w, h);
}

BOOL CFODropColorPopupWnd::CreatePopup(DWORD style, const QRect& button, QWidget* notify, COLORREF color,
                                       int width, int height)
{
    const QScreen* screen = QGuiApplication::screenAt(button.center());
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    const QRect workArea = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1 << 16, 1 << 16);
    const QRect placed = PlacePopup(style, button, QSize(width, height), workArea);
    if (!Create(style | WS_POPUP, placed, notify, color, TRUE)) return FALSE;
    activateWindow();
    setFocus(Qt::PopupFocusReason);
    return TRUE;
}

void CFODropColorPopupWnd::closeEvent(QCloseEvent* event)
{
    // A click outside makes Qt close a popup, which lands here. Choose hides the window with
    // hide(), which raises no close event, and the visibility test prevents a second commit once
    // it is hidden.
    if (Palette() != nullptr && isVisible()) Palette()->Choose(Palette()->GetCurrent(), 0);
    event->accept();
}

std::unique_ptr<CFODropColorPaletteControl> CFODropPaletteWnd::MakePalette() const
{
    return std::make_unique<CFODropPaletteControl>();
}

BOOL CFODropPaletteWnd::HidesOnChoice(LPARAM) const
{
    return TRUE;
}
