#pragma once
// The tool strip above the doodle board: fifteen drawing tools, then undo and redo, as 20 x 20 buttons.
// One tool stays selected, the button under the mouse lights up, and a click sends its code
// (WM_DOODLE_TOOL) to the notify window and then to the parent. The board enables undo and redo with
// WM_DOODLE_UNDOREDO; the chat window passes the skin's two colours in.
#include "controls/image_list.h"
#include "platform/message_window.h"
#include "platform/win_types.h"

#include <QWidget>

constexpr UINT WM_DOODLE_TOOL = 0x17BA;      // wParam: the code of the clicked button
constexpr UINT WM_DOODLE_UNDOREDO = 0x179C;  // wParam: undo enabled, lParam: redo enabled

class CDoodleToolBar : public QWidget, public MessageWindow {
public:
    static constexpr int kButtonSize = 20;
    static constexpr int kToolCount = 15;
    static constexpr int kUndoButton = 15;
    static constexpr int kRedoButton = 16;
    static constexpr int kPencilTool = 5;

    CDoodleToolBar();
    ~CDoodleToolBar() override;

    // A hidden child of the parent at (x, y), 340 x 20.
    BOOL Create(int x, int y, QWidget* parent, UINT id);
    void SetNotifyWnd(HWND window) { m_hNotify = window; }
    // Take effect at the next paint.
    void SetColors(COLORREF face, COLORREF frame);
    // Repaints only when something changed.
    void SetUndoRedo(BOOL undo, BOOL redo);
    // The code a click on the button sends: i + 1 for tools, i + 2 for undo and redo.
    static int CodeOf(int button);
    // The tooltip of a button, GBK.
    static const char* TipOf(int button);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    int CurrentTool() const { return m_nCurrent; }
    int HotButton() const { return m_nHot; }
    int PressedButton() const { return m_nPressed; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void OnHoverTimer();

    BOOL m_bUndo = FALSE;
    BOOL m_bRedo = FALSE;
    int m_nPressed = -1;
    int m_nCurrent = kPencilTool;
    int m_nHot = -1;
    HWND m_hNotify = nullptr;
    ImageList m_images;
    COLORREF m_crFace = 0xFAECD9;
    COLORREF m_crFrame = 0xE99494;
};
