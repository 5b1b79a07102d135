#pragma once
// A push button showing a colour swatch and a drop-down arrow. A click, Space or Down opens the
// 48-colour grid below it; the choice, a cancel or the more-colours dialog (asked for in the grid)
// gives the button its colour, and the notify window hears WM_FOCOLOR_CHOSEN / _CANCEL (lParam the
// button's id) and WM_FOCOLOR_CHANGED when the colour changed.
#include "controls/fo_palette_wnd.h"
#include "platform/message_window.h"
#include "platform/win_types.h"

#include <QPushButton>

#include <memory>

class CFODropColorButton : public QPushButton, public MessageWindow {
public:
    static constexpr int kPopupWidth = 200;
    static constexpr int kPopupHeight = 150;

    // notify null means the parent.
    CFODropColorButton(UINT id, QWidget* parent, QWidget* notify = nullptr);
    ~CFODropColorButton() override;

    COLORREF GetColor() const { return m_crColor; }
    // Only stores: callers repaint.
    void SetColor(COLORREF color) { m_crColor = color; }

    // Widens the button to hold the arrow and gives it the arrow's height plus the edges.
    void AdjustSize();
    void OpenPopup();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CFODropColorPopupWnd* Popup() const { return m_pPopup.get(); }
    BOOL IsPressed() const { return m_bPressed; }
    const RECT& ArrowRect() const { return m_rcArrow; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void DrawItem(QPainter& dc, BOOL selected, BOOL focused) const;
    void ClosePopup();
    // Tells the notify window about a choice and, when the colour differs from before, the change.
    void NotifyChosen(UINT message, COLORREF before);

    std::unique_ptr<CFODropColorPopupWnd> m_pPopup;
    BOOL m_bPressed = FALSE;
    COLORREF m_crColor = 0;
    RECT m_rcArrow{};
    BOOL m_bPopupOpen = FALSE;
    UINT m_nId = 0;
    HWND m_hNotify = nullptr;
};
