/*
 * Shows a flat list of rows of differing heights and keeps changes cheap by storing the rows in
 * blocks. Heights and scroll positions are counted in units of m_nItemHeight pixels, and a row is
 * integral units tall. Each row knows its place within its block and each block knows its first
 * row and unit, so a change renumbers one block and then only shifts the blocks after it. Lookups
 * by index or unit are binary searches over those numbers. Changes mark the scroll range stale and
 * start the frame timer, which leads to a single repaint.
 */
#include "controls/flat_tree_ctrl.h"

#include "controls/ui_fonts.h"
#include "platform/text_encoding.h"

#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace {

// Space between a row's image and its text, as the system tree leaves it.
constexpr int kImageTextGap = 3;
// Keeps the text column in place while there is no image list to measure.
constexpr int kDefaultImageWidth = 16;
// However many rows change meanwhile, the view is drawn once per frame.
constexpr int kFrameMs = 16;
// A block that grows past this many rows is split in two.
constexpr std::size_t kMostRowsInBlock = 256;

}  // namespace

CFlatTreeCtrl::CFlatTreeCtrl(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFont(UiFont(12));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setSingleStep(1);
    // Scrolling repaints directly and does not wait for the frame timer.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), [this] { viewport()->update(); });
    m_frame.setSingleShot(true);
    m_frame.setInterval(kFrameMs);
    connect(&m_frame, &QTimer::timeout, this, [this] { DrawFrame(); });
}

// The new row goes right after the given one, first for TVI_FIRST or TVI_ROOT, last for TVI_LAST
// or null. A handle that is not in the tree inserts nothing and returns null.
HTREEITEM CFlatTreeCtrl::InsertItem(const std::string& text, int image, int selectedImage, HTREEITEM after)
{
    int place;
    if (after == TVI_FIRST || after == TVI_ROOT)
        place = 0;
    else if (after == TVI_LAST || after == nullptr)
        place = GetCount();
    else if (IsItem(after))
        place = after->Index() + 1;
    else
        return nullptr;
    auto item = std::make_unique<TreeItem>();
    item->text = text;
    item->image = image;
    item->selectedImage = selectedImage;
    HTREEITEM inserted = item.get();
    if (m_blocks.empty()) m_blocks.push_back(std::make_unique<TreeRowBlock>());
    // For a place equal to the row count, Locate gives the last block and an offset one past its
    // rows, which is where insert appends.
    const auto [block, offset] = Locate(place);
    block->rows.insert(block->rows.begin() + offset, std::move(item));
    m_members.insert(inserted);
    if (block->rows.size() > kMostRowsInBlock) {
        // The second half moves to a block of its own right after this one.
        auto half = std::make_unique<TreeRowBlock>();
        // With 257 rows the first 128 stay and 129 move.
        const auto middle = block->rows.begin() + static_cast<std::ptrdiff_t>(block->rows.size() / 2);
        half->rows.assign(std::make_move_iterator(middle), std::make_move_iterator(block->rows.end()));
        block->rows.erase(middle, block->rows.end());
        // The moved rows still name the old block and their old offsets, and BlockChanged below
        // renumbers only the first half. Its Reflow then gives the new block its position and
        // starting numbers.
        RenumberRows(*half);
        m_blocks.insert(m_blocks.begin() + block->position + 1, std::move(half));
    }
    BlockChanged(*block);
    return inserted;
}

void CFlatTreeCtrl::DeleteItem(HTREEITEM item)
{
    if (item == nullptr || !IsItem(item)) return;
    // The count, the caret and the member set must let go of the row before the erase below, which
    // destroys it.
    if (item->selected) --m_nSelected;
    if (m_hCaret == item) m_hCaret = nullptr;
    m_members.erase(item);
    TreeRowBlock& block = *item->block;
    block.rows.erase(block.rows.begin() + item->offset);
    if (!block.rows.empty()) {
        BlockChanged(block);
        return;
    }
    // Empty blocks are not kept, since GetNextItem takes the front row of the next block
    // unchecked. The position is copied because the erase destroys the block it is read from.
    const int position = block.position;
    m_blocks.erase(m_blocks.begin() + position);
    Reflow(position);
    RowsChanged();
}

void CFlatTreeCtrl::DeleteAllItems()
{
    m_blocks.clear();
    m_members.clear();
    m_nSelected = 0;
    m_hCaret = nullptr;
    Reflow(0);
    RowsChanged();
}

HTREEITEM CFlatTreeCtrl::GetRootItem()
{
    return GetItemAt(0);
}

// Takes the neighbour from the row's own block and offset, without a search. The handle must
// belong to a row still in the tree, as it is not checked here.
HTREEITEM CFlatTreeCtrl::GetNextItem(HTREEITEM item)
{
    if (item == nullptr) return nullptr;
    const TreeRowBlock& block = *item->block;
    if (static_cast<std::size_t>(item->offset) + 1 < block.rows.size())
        return block.rows[item->offset + 1].get();
    const std::size_t next = static_cast<std::size_t>(block.position) + 1;
    return next < m_blocks.size() ? m_blocks[next]->rows.front().get() : nullptr;
}

HTREEITEM CFlatTreeCtrl::GetItemAt(int index) const
{
    // The range test also keeps an empty tree away from Locate, which needs at least one block.
    if (index < 0 || index >= GetCount()) return nullptr;
    const auto [block, offset] = Locate(index);
    return block->rows[offset].get();
}

// With blocks starting at rows 0, 200 and 350, index 210 gives the second block and offset 10.
std::pair<TreeRowBlock*, int> CFlatTreeCtrl::Locate(int index) const
{
    // The last block whose first row stands at or above the position.
    const auto after =
        std::upper_bound(m_blocks.begin(), m_blocks.end(), index,
                         [](int wanted, const auto& block) { return wanted < block->firstIndex; });
    TreeRowBlock* block = after == m_blocks.begin() ? m_blocks.front().get() : std::prev(after)->get();
    return {block, index - block->firstIndex};
}

HTREEITEM CFlatTreeCtrl::GetFirstVisibleItem()
{
    return RowAtUnit(ScrollTop());
}

HTREEITEM CFlatTreeCtrl::RowAtUnit(int units) const
{
    // The last row whose top lies at or above the unit, in the last block that starts at or above it.
    const auto after =
        std::upper_bound(m_blocks.begin(), m_blocks.end(), units,
                         [](int wanted, const auto& block) { return wanted < block->firstUnit; });
    if (after == m_blocks.begin()) return nullptr;
    const TreeRowBlock& block = **std::prev(after);
    const int inBlock = units - block.firstUnit;
    const auto below =
        std::upper_bound(block.rows.begin(), block.rows.end(), inBlock,
                         [](int wanted, const auto& row) { return wanted < row->unitsInBlock; });
    if (below == block.rows.begin()) return nullptr;
    HTREEITEM item = std::prev(below)->get();
    // Rows 1, 3 and 1 units tall have their tops at 0, 1 and 4. Unit 3 finds the middle row, as 1
    // + 3 > 3; unit 5 finds the last one, but 4 + 1 is not above 5, so it lies below all rows.
    return item->unitsInBlock + item->integral > inBlock ? item : nullptr;
}

HTREEITEM CFlatTreeCtrl::GetNextVisibleItem(HTREEITEM item)
{
    HTREEITEM next = GetNextItem(item);
    if (next == nullptr) return nullptr;
    // A row counts as visible as soon as its top edge is inside the view, even if its lower part
    // is cut off.
    const int top = (next->UnitsAbove() - ScrollTop()) * m_nItemHeight;
    return top < viewport()->height() ? next : nullptr;
}

void CFlatTreeCtrl::SetItemText(HTREEITEM item, const std::string& text)
{
    if (item == nullptr) return;
    item->text = text;
    Redraw();
}

void CFlatTreeCtrl::SetItemImage(HTREEITEM item, int image, int selectedImage)
{
    if (item == nullptr) return;
    item->image = image;
    item->selectedImage = selectedImage;
    Redraw();
}

void CFlatTreeCtrl::SetItemData(HTREEITEM item, std::uintptr_t data)
{
    if (item != nullptr) item->data = data;
}

void CFlatTreeCtrl::SetItemBold(HTREEITEM item, bool bold)
{
    if (item == nullptr) return;
    item->bold = bold;
    Redraw();
}

void CFlatTreeCtrl::SetItemSelected(HTREEITEM item, bool selected)
{
    if (item == nullptr) return;
    // The count moves only when the state really changes, so repeated calls do not skew it. Other
    // rows keep their selection.
    if (item->selected != selected) m_nSelected += selected ? 1 : -1;
    item->selected = selected;
    Redraw();
}

void CFlatTreeCtrl::SetItemIntegral(HTREEITEM item, int integral)
{
    // A row must be at least one unit tall: at zero it would share its top with the next row and
    // RowAtUnit could not find it.
    if (item == nullptr || integral < 1) return;
    item->integral = integral;
    BlockChanged(*item->block);
}

BOOL CFlatTreeCtrl::GetItemRect(HTREEITEM item, QRect* rect, BOOL textOnly)
{
    if (item == nullptr || rect == nullptr) return FALSE;
    // The result is in viewport pixels and is negative for rows above the view. A row with 7 units
    // above it, scrolled to unit 5 at 20 pixels a unit, starts at 40.
    const int top = (item->UnitsAbove() - ScrollTop()) * m_nItemHeight;
    const int height = item->integral * m_nItemHeight;
    if (!textOnly) {
        *rect = QRect(0, top, viewport()->width(), height);
        return TRUE;
    }
    const int left = ImageWidth() + kImageTextGap;
    const int width = fontMetrics().horizontalAdvance(GbkToQString(item->text)) + 2 * kImageTextGap;
    *rect = QRect(left, top, width, height);
    return TRUE;
}

HTREEITEM CFlatTreeCtrl::HitTest(const QPoint& point)
{
    // Integer division rounds toward zero, so without this test a point just above the view would
    // hit the first visible row. The x position plays no part.
    if (point.y() < 0) return nullptr;
    return RowAtUnit(ScrollTop() + point.y() / m_nItemHeight);
}

// The new caret row is selected as well, but the former one is not deselected; null clears the
// caret alone.
BOOL CFlatTreeCtrl::SetCaretItem(HTREEITEM item)
{
    if (item != nullptr && !IsItem(item)) return FALSE;
    m_hCaret = item;
    if (item != nullptr) SetItemSelected(item, true);
    Redraw();
    return TRUE;
}

void CFlatTreeCtrl::EnsureVisible(HTREEITEM item)
{
    if (item == nullptr || !IsItem(item)) return;
    const int top = ScrollTop();
    // Only units that fit whole count. In a view of 100 pixels with 20 to a unit the page is 5;
    // from top 2, a one-unit row at unit 8 scrolls the view to 8 + 1 - 5 = 4.
    const int page = std::max(1, viewport()->height() / m_nItemHeight);
    QScrollBar* bar = verticalScrollBar();
    const int above = item->UnitsAbove();
    if (above < top)
        bar->setValue(above);
    else if (above + item->integral > top + page)
        bar->setValue(above + item->integral - page);
}

void CFlatTreeCtrl::ScrollLines(int lines)
{
    QScrollBar* bar = verticalScrollBar();
    // The scroll bar clamps the value to its range, which ScrollTop has just brought up to date.
    bar->setValue(ScrollTop() + lines);
}

void CFlatTreeCtrl::SetItemHeight(int height)
{
    // The height is a divisor in HitTest and the page calculations, so it must not reach zero.
    m_nItemHeight = std::max(1, height);
    RowsChanged();
}

void CFlatTreeCtrl::SetImageList(const ImageList* images)
{
    // Only the pointer is kept, so the list must live as long as the tree uses it.
    m_pImages = images;
    Redraw();
}

void CFlatTreeCtrl::paintEvent(QPaintEvent*)
{
    QPainter dc(viewport());
    PaintPlain(dc);
}

void CFlatTreeCtrl::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The page size follows the view's height, so the scroll range has to be worked out again.
    RowsChanged();
}

void CFlatTreeCtrl::PaintPlain(QPainter& dc)
{
    const QPalette& colours = palette();
    dc.fillRect(viewport()->rect(), colours.color(QPalette::Base));
    const QFont normal = font();
    QFont bold = normal;
    bold.setBold(true);
    for (HTREEITEM item = GetFirstVisibleItem(); item != nullptr; item = GetNextVisibleItem(item)) {
        QRect text;
        GetItemRect(item, &text, TRUE);
        const int image = item->selected ? item->selectedImage : item->image;
        // An image number outside the list, such as -1, leaves the icon space blank.
        if (m_pImages != nullptr && image >= 0 && image < m_pImages->size()) {
            const QPixmap& icon = (*m_pImages)[image];
            dc.drawPixmap(1, text.top() + (text.height() - icon.height()) / 2, icon);
        }
        if (item->selected) dc.fillRect(text, colours.color(QPalette::Highlight));
        dc.setFont(item->bold ? bold : normal);
        dc.setPen(colours.color(item->selected ? QPalette::HighlightedText : QPalette::Text));
        dc.drawText(text.adjusted(kImageTextGap, 0, 0, 0),
                    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, GbkToQString(item->text));
    }
}

int CFlatTreeCtrl::ScrollTop()
{
    // The range is refreshed before the value is read, because after deletions the old value may
    // lie past the new end.
    if (m_bRangeStale) UpdateScrollRange();
    return verticalScrollBar()->value();
}

void CFlatTreeCtrl::Redraw()
{
    // Starting an active timer would restart it, and a steady stream of changes could then put off
    // the drawing for good.
    if (!m_frame.isActive()) m_frame.start();
}

int CFlatTreeCtrl::ImageWidth() const
{
    return m_pImages != nullptr && !m_pImages->isEmpty() ? m_pImages->front().width() : kDefaultImageWidth;
}

void CFlatTreeCtrl::RenumberRows(TreeRowBlock& block)
{
    int units = 0;
    for (std::size_t offset = 0; offset < block.rows.size(); ++offset) {
        TreeItem& row = *block.rows[offset];
        row.block = &block;
        row.offset = static_cast<int>(offset);
        row.unitsInBlock = units;
        units += row.integral;
    }
    block.units = units;
}

// Requires the blocks before from to be correct already and every later block's units to be
// current. When the last block has just been removed the loop does not run, and the totals come
// from the block before it.
void CFlatTreeCtrl::Reflow(int from)
{
    const TreeRowBlock* previous = from > 0 ? m_blocks[from - 1].get() : nullptr;
    int index = previous != nullptr ? previous->firstIndex + static_cast<int>(previous->rows.size()) : 0;
    int units = previous != nullptr ? previous->firstUnit + previous->units : 0;
    for (std::size_t position = static_cast<std::size_t>(from); position < m_blocks.size(); ++position) {
        TreeRowBlock& block = *m_blocks[position];
        block.position = static_cast<int>(position);
        block.firstIndex = index;
        block.firstUnit = units;
        index += static_cast<int>(block.rows.size());
        units += block.units;
    }
    m_nCount = index;
    m_nUnits = units;
}

void CFlatTreeCtrl::BlockChanged(TreeRowBlock& block)
{
    // The order matters: Reflow adds up the units that RenumberRows has just counted.
    RenumberRows(block);
    Reflow(block.position);
    RowsChanged();
}

void CFlatTreeCtrl::RowsChanged()
{
    // Only a mark is set, so inserting many rows in a row does not touch the scroll bar each time.
    m_bRangeStale = true;
    Redraw();
}

void CFlatTreeCtrl::UpdateScrollRange()
{
    // Cleared first, because setRange may move the value and signal it, and a handler that asks
    // for ScrollTop would otherwise come back in here.
    m_bRangeStale = false;
    const int page = std::max(1, viewport()->height() / m_nItemHeight);
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(page);
    // With 30 units and a page of 10 the last top position is 20; when everything fits, the range
    // is 0 to 0.
    bar->setRange(0, std::max(0, m_nUnits - page));
}

void CFlatTreeCtrl::DrawFrame()
{
    // Done for a hidden view too, so its scroll position is valid before it is shown.
    if (m_bRangeStale) UpdateScrollRange();
    // A hidden view is drawn whole when it is shown.
    if (isVisible()) viewport()->update();
}
