#pragma once
// The windows that host a colour palette: they forward the mouse and keys to it, let it paint, and
// pass its WM_FOCOLOR_* results on to their notify window. The grid's host (CFODropColorPaletteWnd)
// has a drop-down subclass that commits the highlighted colour when it loses the activation; the
// honeycomb's host (CFODropPaletteWnd) is a plain child window.
#include "controls/fo_drop_color_palette.h"
#include "platform/message_window.h"
#include "platform/win_types.h"

#include <QWidget>

#include <memory>

constexpr DWORD WS_POPUP = 0x80000000;
// A drop-down opens below its button, left-aligned with it.
constexpr DWORD kPopupBelowButton = 0x1;

class PaletteHostWnd : public QWidget, public MessageWindow {
public:
    ~PaletteHostWnd() override;

    // Creates the window (a child of notify, or with WS_POPUP a drop-down window owned by it) at rect
    // (in notify's coordinates for a child, on the screen for a drop-down), then the palette over the
    // client area. FALSE when notify is no window.
    BOOL Create(DWORD style, const QRect& rect, QWidget* notify, COLORREF color, BOOL popup);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CFODropColorPaletteControl* Palette() const { return m_pPalette.get(); }
    HWND NotifyWindow() const { return m_hNotify; }

protected:
    PaletteHostWnd();
    virtual std::unique_ptr<CFODropColorPaletteControl> MakePalette() const = 0;
    // Whether a choice with this lParam hides the window.
    virtual BOOL HidesOnChoice(LPARAM lParam) const = 0;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Tab and Shift+Tab belong to the palette.
    bool focusNextPrevChild(bool next) override;

private:
    std::unique_ptr<CFODropColorPaletteControl> m_pPalette;
    HWND m_hNotify = nullptr;
};

class CFODropColorPaletteWnd : public PaletteHostWnd {
protected:
    std::unique_ptr<CFODropColorPaletteControl> MakePalette() const override;
    BOOL HidesOnChoice(LPARAM lParam) const override;
};

class CFODropColorPopupWnd : public CFODropColorPaletteWnd {
public:
    // Places a width x height drop-down by the button (screen coordinates) inside the work area,
    // creates it and gives it the focus.
    BOOL CreatePopup(DWORD style, const QRect& button, QWidget* notify, COLORREF color, int width,
                     int height);
    // Where such a drop-down goes in a work area.
    static QRect PlacePopup(DWORD style, const QRect& button, QSize size, const QRect& workArea);

protected:
    // Clicking elsewhere closes the drop-down and commits the colour highlighted last.
    void closeEvent(QCloseEvent* event) override;
};

class CFODropPaletteWnd : public PaletteHostWnd {
protected:
    std::unique_ptr<CFODropColorPaletteControl> MakePalette() const override;
    BOOL HidesOnChoice(LPARAM lParam) const override;
};
