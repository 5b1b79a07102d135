#pragma once
// A tree control whose rows all stand at the top level: each row has a GBK text, an image and a
// selected image from the attached image list, one value of its owner's, a bold and a selected state
// and a height in whole item heights. Rows scroll vertically in item-height steps. Without an owner's
// painting it draws itself plainly: icon, then text, in the system colours.
//
// The rows stand in blocks of a few hundred that know their first position and top, so a row that
// comes or goes renumbers its own block and shifts the blocks after it, not every row below it: the
// cost of a change stays flat as the tree grows. Changes are drawn at most once per frame, and not at
// all while the control is hidden.
#include "controls/image_list.h"
#include "platform/win_types.h"

#include <QAbstractScrollArea>
#include <QRect>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

struct TreeRowBlock;

struct TreeItem {
    std::string text;
    int image = 0;
    int selectedImage = 0;
    std::uintptr_t data = 0;
    bool bold = false;
    bool selected = false;
    int integral = 1;  // the row's height in item heights
    // Where the row stands: its block, its place there and the item heights above it in the block.
    TreeRowBlock* block = nullptr;
    int offset = 0;
    int unitsInBlock = 0;

    int Index() const;       // the row's position from the top
    int UnitsAbove() const;  // the item heights of the rows above it
};
using HTREEITEM = TreeItem*;

// A run of rows next to each other, with the position and top of its first row.
struct TreeRowBlock {
    std::vector<std::unique_ptr<TreeItem>> rows;
    int position = 0;  // among the control's blocks
    int firstIndex = 0;
    int firstUnit = 0;
    int units = 0;  // the item heights of its rows
};

inline int TreeItem::Index() const
{
    return block->firstIndex + offset;
}

inline int TreeItem::UnitsAbove() const
{
    return block->firstUnit + unitsInBlock;
}

// Insertion places besides an existing row.
inline const HTREEITEM TVI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x10000));
inline const HTREEITEM TVI_FIRST = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFF));
inline const HTREEITEM TVI_LAST = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFE));

class CFlatTreeCtrl : public QAbstractScrollArea {
public:
    explicit CFlatTreeCtrl(QWidget* parent = nullptr);

    // A new row after the given one (TVI_FIRST, TVI_LAST or a row); null when `after` is no row.
    HTREEITEM InsertItem(const std::string& text, int image, int selectedImage, HTREEITEM after);
    void DeleteItem(HTREEITEM item);
    void DeleteAllItems();

    int GetCount() const { return m_nCount; }
    HTREEITEM GetRootItem();  // the first row
    HTREEITEM GetNextItem(HTREEITEM item);
    // The row at a position from the top (null outside), and the position of a row of this control.
    HTREEITEM GetItemAt(int index) const;
    int GetItemIndex(HTREEITEM item) const { return item->Index(); }
    bool IsItem(HTREEITEM item) const { return m_members.count(item) != 0; }
    HTREEITEM GetFirstVisibleItem();
    HTREEITEM GetNextVisibleItem(HTREEITEM item);  // null past the last row in view

    void SetItemText(HTREEITEM item, const std::string& text);
    void SetItemImage(HTREEITEM item, int image, int selectedImage);
    void SetItemData(HTREEITEM item, std::uintptr_t data);
    std::uintptr_t GetItemData(HTREEITEM item) const { return item != nullptr ? item->data : 0; }
    void SetItemBold(HTREEITEM item, bool bold);
    void SetItemSelected(HTREEITEM item, bool selected);
    int GetSelectedItemCount() const { return m_nSelected; }
    void SetItemIntegral(HTREEITEM item, int integral);
    int GetItemIntegral(HTREEITEM item) const { return item != nullptr ? item->integral : 1; }

    // The row's rectangle in viewport coordinates: the text part (right of the image) or the whole row.
    BOOL GetItemRect(HTREEITEM item, QRect* rect, BOOL textOnly);
    // The row under a point of the viewport; null below the last row.
    HTREEITEM HitTest(const QPoint& point);

    // The caret: the row that keyboard moves start from. Making a row the caret selects it; a row
    // that goes takes the caret with it.
    HTREEITEM GetCaretItem() const { return m_hCaret; }
    BOOL SetCaretItem(HTREEITEM item);
    // Scrolls the fewest lines that bring the whole row into view.
    void EnsureVisible(HTREEITEM item);
    // Scrolls by whole lines (negative: up).
    void ScrollLines(int lines);

    void SetItemHeight(int height);
    int GetItemHeight() const { return m_nItemHeight; }
    // The normal image list (not owned; may be null).
    void SetImageList(const ImageList* images);
    const ImageList* GetImageList() const { return m_pImages; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The plain look: icon and text of every row in view in the system colours.
    void PaintPlain(QPainter& dc);
    // The first row shown: the scroll position, with a range that follows the rows.
    int ScrollTop();
    // Asks for the view to be drawn again with the next frame.
    void Redraw();

private:
    int ImageWidth() const;
    // The row that covers an item-height unit counted from the top of the first row.
    HTREEITEM RowAtUnit(int units) const;
    // The block that holds the row at a position, and the row's place there; the last block and its
    // end for the position after the last row.
    std::pair<TreeRowBlock*, int> Locate(int index) const;
    // The places and tops of a block's rows within it, and its height.
    static void RenumberRows(TreeRowBlock& block);
    // The positions and tops of the blocks from `from` on, and the counts.
    void Reflow(int from);
    // The rows of the block changed (one came, went or changed its height).
    void BlockChanged(TreeRowBlock& block);
    void RowsChanged();
    void UpdateScrollRange();
    void DrawFrame();

    std::vector<std::unique_ptr<TreeRowBlock>> m_blocks;
    std::unordered_set<const TreeItem*> m_members;
    int m_nCount = 0;
    int m_nUnits = 0;
    int m_nSelected = 0;
    HTREEITEM m_hCaret = nullptr;
    bool m_bRangeStale = false;
    QTimer m_frame;
    int m_nItemHeight = 18;
    const ImageList* m_pImages = nullptr;
};
