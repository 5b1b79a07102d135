#pragma once
// The search box of the search bar: grey cue text "搜索好友..." until the user clicks or types, black
// text while typing; every change asks the bar to search again, and an empty box goes back to the
// cue when the mouse leaves it or it loses the focus.
#include "platform/win_types.h"

#include <QLineEdit>
#include <QTimer>

class MessageWindow;

// To the bar: the cue or typing state changed (wParam 1 when the box holds text after an edit,
// lParam 1 to show the clear icon, 0 to hide it).
constexpr UINT WM_SEARCHEDIT_STATE = WM_USER + 2060;
// To the bar: search again (lParam 1 when a mouse click in the box caused it).
constexpr UINT WM_SEARCHEDIT_CHANGED = WM_USER + 2061;

class CSearchEdit : public QLineEdit {
public:
    static constexpr COLORREF kCueColor = 0xB0B0B0;
    static constexpr COLORREF kTypingColor = 0x000000;

    CSearchEdit(MessageWindow& bar, QWidget* parent);

    BOOL IsCueState() const { return m_textColor == kCueColor; }
    // Grey cue text, the timer stopped, and the bar told.
    void ResetToCue();
    // The text without its trailing blanks, GBK.
    std::string TypedText() const;
    // Every second while typing: an empty box goes back to the cue once the cursor is outside it.
    void OnCueTimer();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void StartTyping(LPARAM showClear);
    void SetTextColor(COLORREF color);
    void OnTextChanged();

    MessageWindow& m_bar;
    COLORREF m_textColor = kCueColor;
    QTimer m_cueTimer;
};
