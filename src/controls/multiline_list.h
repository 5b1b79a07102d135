#pragma once
// A grid whose cells hold word-wrapped text, so every row is as tall as its tallest cell; with a
// header, its own scroll bars, a selection, and click notices to the parent window.
#include "platform/win_types.h"

#include <QFont>
#include <QFrame>
#include <QImage>
#include <QStandardItemModel>

#include <map>
#include <string>
#include <utility>

class QHeaderView;
class QScrollBar;

// Sent to the parent: wParam the control id, lParam MAKELONG(row, column); row -1 on no row.
constexpr UINT WM_MULTILINE_LBUTTONDOWN = 0x4C8;
constexpr UINT WM_MULTILINE_LBUTTONDBLCLK = 0x4C9;
constexpr UINT WM_MULTILINE_RBUTTONDOWN = 0x4CA;

// Scroll requests, as the scroll bars and the wheel make them.
constexpr UINT SB_LINEUP = 0;
constexpr UINT SB_LINEDOWN = 1;
constexpr UINT SB_PAGEUP = 2;
constexpr UINT SB_PAGEDOWN = 3;
constexpr UINT SB_THUMBPOSITION = 4;
constexpr UINT SB_THUMBTRACK = 5;

constexpr COLORREF SYSTEM_SELECTION_COLOUR = 0xC56A31;  // m_crSelection: use the system highlight

class CMultilineList : public QFrame {
public:
    static constexpr int HEADER_ID = 101;
    static constexpr int VSCROLL_ID = 102;
    static constexpr int HSCROLL_ID = 103;

    // Cells, fonts and notices follow the parent's font and go to the parent's window.
    explicit CMultilineList(QWidget* parent = nullptr, int controlId = 0);
    ~CMultilineList() override;

    int GetDlgCtrlID() const { return m_controlId; }

    void SetSize(int columns, int rows);
    void GetSize(int& columns, int& rows) const;
    void SetColumnText(int column, const std::string& text);
    void SetColumnWidth(int column, int width);
    void SetCell(int column, int row, const std::string& text, COLORREF background = 0xFFFFFF,
                 COLORREF textColour = 0, UINT leftIcon = 0, UINT rightIcon = 0);
    // The text of a cell (" " on white with black text when never set).
    std::string GetCell(int column, int row, COLORREF* background = nullptr,
                        COLORREF* textColour = nullptr) const;
    int GetSelectedRow() const { return m_nSelectedRow; }
    int GetSelectedColumn() const { return m_nSelectedColumn; }
    void SetSelection(int row, int column);
    // The cell font becomes the parent's font with this pixel height, bold or normal.
    void SetFont(int height, BOOL bold);
    void EnsureVisible(int row);
    void ResetScroll();
    BOOL IsScrollBarShown() const;
    int GetIdealHeight(int limit);
    void RecalcLayout();

    // Scroll requests (SB_...); thumbPosition is used by the thumb requests only.
    void OnVScroll(UINT code, int thumbPosition = 0);
    void OnHScroll(UINT code, int thumbPosition = 0);

    int VerticalOffset() const { return m_nVScrollPos; }
    int HorizontalOffset() const { return m_nHScrollPos; }
    int RowHeight(int row);
    // Where the cells are drawn: the client area less the header and the visible scroll bars.
    QRect ContentArea() const;
    // The row and column under a point of the widget; row -1 (column 0) on no row.
    std::pair<int, int> HitTest(QPoint point);

    // Set directly by the owner.
    COLORREF m_crSelection = SYSTEM_SELECTION_COLOUR;
    BOOL m_bHideHeader = FALSE;
    BOOL m_bRowSelect = FALSE;
    BOOL m_bShowHScroll = TRUE;
    BOOL m_bShowVScroll = TRUE;
    BOOL m_bFirstRowTopLine = TRUE;
    BOOL m_bRowBottomLines = TRUE;
    int m_nTextAlign = 1;  // 0 left, 1 centred, 2 right

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Column {
        int width = 100;
        std::string caption = " ";
    };
    struct Cell {
        std::string text = " ";
        COLORREF background = 0xFFFFFF;
        COLORREF textColour = 0;
        UINT leftIcon = 0;
        UINT rightIcon = 0;
        bool operator==(const Cell&) const = default;
    };

    Column& ColumnEntry(int column);
    int ColumnWidth(int column) const;
    const Cell& CellAt(int column, int row) const;
    int MeasureText(const Cell& cell, int columnWidth) const;
    int TextFlags() const;
    void UpdateRowHeights();
    int ContentHeight();
    int ContentWidth() const;
    int FirstVisibleRow();
    int HeaderHeight() const;
    void PositionChildren();
    void SyncHeader();
    void ApplyScroll(int& offset, int newOffset, bool allowed);
    void Refresh();
    void Click(QPoint point, UINT notice);
    void OnHeaderTrack(int column, int width);
    void OnHeaderEndTrack();

    const int m_controlId;
    int m_nViewHeight = 300;
    int m_nContentHeight = 0;
    int m_nVScrollPos = 0;
    int m_nHScrollPos = 0;
    int m_nSelectedRow = -1;
    int m_nSelectedColumn = 0;
    int m_nColumns = 0;
    int m_nRows = 0;
    std::map<int, Column> m_columns;
    std::map<std::pair<int, int>, Cell> m_cells;  // (column, row)
    std::map<int, int> m_rowHeights;              // cache, filled lazily
    QImage m_backBuffer;
    QFont m_cellFont;
    QFont m_headerFont;
    QStandardItemModel m_headerModel;
    QHeaderView* m_header;
    QScrollBar* m_vScroll;
    QScrollBar* m_hScroll;
    bool m_syncingHeader = false;
    bool m_headerDragged = false;
};
