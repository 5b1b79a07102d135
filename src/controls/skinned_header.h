#pragma once
// The flat column header of the skinned lists: items painted in the skin colours with the menu font.
#include "platform/win_types.h"

#include <QFont>
#include <QHeaderView>

class CSkinHeaderCtrl : public QHeaderView {
public:
    explicit CSkinHeaderCtrl(QWidget* parent = nullptr);

    // The item under the mouse while no button is held, -1 when none.
    int HotItem() const { return m_nHotItem; }

    // A header without items keeps the height it has with them.
    QSize sizeHint() const override;

protected:
    // An item's width as it is painted (image, text and margins), so that a column sized to its
    // heading shows the whole caption.
    QSize sectionSizeFromContents(int logicalIndex) const override;
    // Draws one item (index -1: the empty space right of the last item) into its rectangle.
    virtual void DrawHeaderItem(QPainter& dc, int item, const QRect& rect, BOOL pressed, BOOL hot);

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void ApplySkinColors();
    // The item whose area holds the point (viewport coordinates), -1 when none.
    int ItemAt(const QPoint& point) const;
    QRect ItemRect(int item) const;
    void SetHotItem(int item);

    BOOL m_bMouseDown = FALSE;
    int m_nPressedItem = -1;  // the item the left button went down on
    int m_nHotItem = -1;
    QPoint m_cursor{-1, -1};  // where the mouse was last seen, viewport coordinates
    QFont m_font;
    COLORREF m_shadowColor;
    COLORREF m_highlightColor;
    COLORREF m_dcTextColor;
    COLORREF m_backgroundColor = 0xFFE8E8;
    COLORREF m_background2Color = 0xFFD3D3;  // kept in step with the skin, not drawn
    COLORREF m_frameColor = 0xE99494;        // kept in step with the skin, not drawn
    COLORREF m_itemTextColor = 0x933E1E;
};
