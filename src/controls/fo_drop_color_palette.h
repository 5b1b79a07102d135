#pragma once
// The 48-colour grid of the drop-down colour button: six rows of eight rectangular cells, an optional
// custom button ("Custom...") under them, hot tracking and keyboard moves. It is no window: its host
// widget gives it a rectangle, forwards input, lets it paint, and receives its results as posted
// WM_FOCOLOR_* messages (the host must have a window handle).
#include "controls/fo_color_cell.h"
#include "platform/win_types.h"

#include <QPoint>
#include <QString>

#include <vector>

class QPainter;
class QWidget;

class CFODropColorPaletteControl {
public:
    CFODropColorPaletteControl();
    virtual ~CFODropColorPaletteControl() = default;

    void Init(QWidget* host, COLORREF current, const RECT& area, BOOL popup);
    virtual void Layout();
    virtual void LayoutCells(const RECT& r);
    virtual void ResetColors();
    virtual void Draw(QPainter& dc);
    // After the control rectangle changed.
    void Relayout(const RECT& area);

    // Makes the cell under the point current; the cell, or null.
    CFOColorCellObj* TrackHot(int x, int y);
    // Posts the result to the host and, in popup mode, hides the host.
    void Choose(COLORREF color, LPARAM lParam);
    void Cancel(COLORREF color, LPARAM lParam);

    void DrawFrameStyle(QPainter& dc, const RECT& rect, int style) const;
    void DrawCustomButton(QPainter& dc, BOOL selected);
    void DrawCustomFocus(QPainter& dc) const;

    // Input forwarded by the host; moves only while the host holds the mouse.
    void OnLButtonUp(QPoint point);
    virtual void OnMouseMove(QPoint point);
    virtual void OnKeyDown(int key, BOOL shift);
    void SetCurrent(COLORREF color);

    COLORREF GetCurrent() const { return m_crCurrent; }
    void SetFrameStyle(int style) { m_nFrameStyle = style; }
    void SetShowCustom(BOOL show) { m_bShowCustom = show; }
    BOOL IsPopup() const { return m_bPopup; }
    const std::vector<CFOColorCellObj>& Cells() const { return m_cells; }
    const RECT& CustomRect() const { return m_rcCustom; }
    const RECT& CustomSwatchRect() const { return m_rcCustomCopy; }

protected:
    explicit CFODropColorPaletteControl(int cellCount, int margin, BOOL captionStrip);

    // Index of the first cell holding the colour, -1 when none does.
    int FindCell(COLORREF color) const;
    int CellAt(int x, int y) const;
    // The separator, the custom button and its copy at the bottom of r, which loses their room.
    void PlaceCustomButton(RECT& r);
    void InvalidateRect(const RECT& rect) const;
    void InvalidateCell(int index) const;
    void PostToHost(UINT message, WPARAM wParam, LPARAM lParam) const;
    // Posts WM_FOCOLOR_CUSTOM for the current colour and hides a popup host.
    void AskForCustom();
    // The custom button's hot flag while the pressed mouse lies on it.
    void TrackCustomHot(QPoint point);
    void FocusPreviousTabStop() const;
    // Escape cancels and Enter chooses the current colour in popup mode; TRUE for these keys.
    BOOL OnEscapeOrEnter(int key);

    std::vector<CFOColorCellObj> m_cells;
    RECT m_rcCells{};
    RECT m_rcControl{};
    RECT m_rcCustom{};
    RECT m_rcCustomCopy{};
    RECT m_rcSeparator{};
    COLORREF m_crCurrent = 0;
    QWidget* m_pHost = nullptr;
    BOOL m_bPopup = FALSE;
    BOOL m_bCustomHot = FALSE;
    QString m_strCustomText = QStringLiteral("Custom...");
    int m_nRows = 6;
    int m_nColumns = 8;
    BOOL m_bShowCustom = TRUE;
    int m_nMargin = 8;
    int m_nFrameStyle = 2;
    BOOL m_bCaptionStrip = TRUE;  // the grid's popup shows a caption-coloured strip at its top
};
