#pragma once
// The row of eight icon buttons at the bottom of the buddy panel: refresh, multi-send, recent
// contacts, find, public shares, settings, more and help. It frames the button under the mouse,
// shows each button's tip and tells its notify window which button was clicked; the panel runs the
// command.
#include "platform/win_types.h"

#include <QPixmap>
#include <QTimer>
#include <QWidget>

// To the notify window on a click (sent): wParam the button index, lParam 0.
constexpr UINT WM_TOOLSTRIP_CLICKED = WM_USER + 196;

class CPanelToolBar : public QWidget {
public:
    static constexpr int kButtonCount = 8;
    static constexpr int kButtonWidth = 25;
    static constexpr int kWidth = 198;
    static constexpr int kHeight = 16;

    explicit CPanelToolBar(QWidget* parent = nullptr);

    // Places the strip (hidden) at (x, y) in the parent, 198 x 16, with the tips of its buttons.
    BOOL Create(int x, int y, QWidget* parent, UINT id);
    void SetNotifyWnd(HWND window) { m_notifyWnd = window; }
    // Takes effect at the next paint: the caller invalidates.
    void SetBkColor(COLORREF color) { m_backgroundColor = color; }
    COLORREF GetBkColor() const { return m_backgroundColor; }

    // A button whose command is not available draws greyed and ignores clicks.
    void SetButtonEnabled(int index, bool enabled);
    bool IsButtonEnabled(int index) const;

    int HoverIndex() const { return m_hoverIndex; }
    // The button under a client x, -1 past the last one.
    static int ButtonAt(int x);
    // The tip of a button; empty outside 0 to 7.
    static const char* ButtonTip(int index);

    // The hover frame goes when the cursor has left the strip (checked every 100 ms while hovered).
    void CheckCursorLeft();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    int m_hoverIndex = -1;
    HWND m_notifyWnd = nullptr;
    QPixmap m_icons;  // the eight 16 x 16 icons side by side, made at the first paint
    COLORREF m_backgroundColor = 0xFAECD9;
    UINT m_controlId = 0;
    unsigned m_disabledButtons = 0;  // bit i set: button i is greyed
    QTimer m_leaveTimer;
};
