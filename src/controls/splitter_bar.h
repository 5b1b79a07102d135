#pragma once
// The thin bar between two panes of a chat window. Dragging it tells the owner where the cursor is;
// the owner moves the panes (and the bar), the bar never moves itself.
#include "platform/win_types.h"

#include <QWidget>

// Sent to the owner while the bar is dragged: wParam points to a POINT with the cursor in screen
// coordinates, (-1, -1) when the drag ends; lParam is 1 for a horizontal bar, 0 for a vertical one.
constexpr UINT WM_SPLITTER_MOVE = WM_USER + 500;

class CSplitterBar : public QWidget {
public:
    explicit CSplitterBar(QWidget* parent = nullptr);

    // A horizontal bar lies between panes above and below it and moves up and down.
    void SetHorizontal(BOOL horizontal);
    BOOL IsHorizontal() const { return m_bHorizontal; }
    void SetColor(COLORREF color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The owner is the nearest enclosing widget that is a window object.
    void NotifyOwner(POINT cursor) const;

    BOOL m_bHorizontal = TRUE;
    COLORREF m_color = 0xFFFFFF;
    BOOL m_bDragging = FALSE;
};
