#pragma once
// The colour strip under the doodle board: two rows of 14 cells and, at the left, the foreground
// swatch over the background swatch. A left click picks the foreground colour, a right click the
// background colour, a double click edits the cell with the standard colour dialog. Each change goes
// to the notify window (wParam points to the strip's colour); colours can be set from outside.
#include "platform/message_window.h"
#include "platform/win_types.h"

#include <QWidget>

constexpr UINT WM_DOODLE_FORECOLOR = 0x1788;
constexpr UINT WM_DOODLE_BACKCOLOR = 0x1789;
constexpr UINT WM_DOODLE_SETFORECOLOR = 0x178A;  // wParam points to the colour
constexpr UINT WM_DOODLE_SETBACKCOLOR = 0x178B;

class CDoodleColorBar : public QWidget, public MessageWindow {
public:
    static constexpr int kCellCount = 28;

    CDoodleColorBar();
    ~CDoodleColorBar() override;

    // A hidden child of the parent at (0, 0), 160 x 20. The chat windows give it id 1180.
    BOOL Create(QWidget* parent, UINT id);
    void SetNotifyWnd(HWND window) { m_hNotify = window; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    COLORREF ForeColor() const { return m_crFore; }
    COLORREF BackColor() const { return m_crBack; }
    COLORREF CellColor(int cell) const { return m_cellColors[cell]; }
    const RECT& CellRect(int cell) const { return m_cellRects[cell]; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    int CellAt(QPoint point) const;
    void Notify(UINT message, COLORREF* color) const;

    COLORREF m_crBack = 0xFFFFFF;
    COLORREF m_crFore = 0;
    COLORREF m_cellColors[kCellCount];
    RECT m_cellRects[kCellCount];
    HWND m_hNotify = nullptr;
};
