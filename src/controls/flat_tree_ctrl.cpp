#include "controls/flat_tree_ctrl.h"

#include "controls/ui_fonts.h"
#include "platform/text_encoding.h"

#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace {

// Space between a row's image and its text, as the system tree leaves it.
constexpr int kImageTextGap = 3;
constexpr int kDefaultImageWidth = 16;
// However many rows change meanwhile, the view is drawn once per frame.
constexpr int kFrameMs = 16;

}  // namespace

CFlatTreeCtrl::CFlatTreeCtrl(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFont(UiFont(12));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setSingleStep(1);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), [this] { viewport()->update(); });
    m_frame.setSingleShot(true);
    m_frame.setInterval(kFrameMs);
    connect(&m_frame, &QTimer::timeout, this, [this] { DrawFrame(); });
}

HTREEITEM CFlatTreeCtrl::InsertItem(const std::string& text, int image, int selectedImage, HTREEITEM after)
{
    int place;
    if (after == TVI_FIRST || after == TVI_ROOT)
        place = 0;
    else if (after == TVI_LAST || after == nullptr)
        place = GetCount();
    else if (IsItem(after))
        place = after->index + 1;
    else
        return nullptr;
    auto item = std::make_unique<TreeItem>();
    item->text = text;
    item->image = image;
    item->selectedImage = selectedImage;
    HTREEITEM inserted = item.get();
    m_rows.insert(m_rows.begin() + place, std::move(item));
    m_members.insert(inserted);
    RowsChanged(place);
    return inserted;
}

void CFlatTreeCtrl::DeleteItem(HTREEITEM item)
{
    if (item == nullptr || !IsItem(item)) return;
    const int place = item->index;
    if (item->selected) --m_nSelected;
    if (m_hCaret == item) m_hCaret = nullptr;
    m_members.erase(item);
    m_rows.erase(m_rows.begin() + place);
    RowsChanged(place);
}

void CFlatTreeCtrl::DeleteAllItems()
{
    m_rows.clear();
    m_members.clear();
    m_nSelected = 0;
    m_hCaret = nullptr;
    RowsChanged(0);
}

HTREEITEM CFlatTreeCtrl::GetRootItem()
{
    return GetItemAt(0);
}

HTREEITEM CFlatTreeCtrl::GetNextItem(HTREEITEM item)
{
    return item != nullptr ? GetItemAt(item->index + 1) : nullptr;
}

HTREEITEM CFlatTreeCtrl::GetItemAt(int index) const
{
    return index >= 0 && index < GetCount() ? m_rows[index].get() : nullptr;
}

HTREEITEM CFlatTreeCtrl::GetFirstVisibleItem()
{
    return RowAtUnit(ScrollTop());
}

HTREEITEM CFlatTreeCtrl::RowAtUnit(int units) const
{
    // The last row whose top lies at or above the unit.
    const auto below = std::upper_bound(m_rows.begin(), m_rows.end(), units,
                                        [](int wanted, const auto& row) { return wanted < row->unitsAbove; });
    if (below == m_rows.begin()) return nullptr;
    HTREEITEM item = std::prev(below)->get();
    return item->unitsAbove + item->integral > units ? item : nullptr;
}

HTREEITEM CFlatTreeCtrl::GetNextVisibleItem(HTREEITEM item)
{
    HTREEITEM next = GetNextItem(item);
    if (next == nullptr) return nullptr;
    const int top = (next->unitsAbove - ScrollTop()) * m_nItemHeight;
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
    if (item->selected != selected) m_nSelected += selected ? 1 : -1;
    item->selected = selected;
    Redraw();
}

void CFlatTreeCtrl::SetItemIntegral(HTREEITEM item, int integral)
{
    if (item == nullptr || integral < 1) return;
    item->integral = integral;
    RowsChanged(item->index);
}

BOOL CFlatTreeCtrl::GetItemRect(HTREEITEM item, QRect* rect, BOOL textOnly)
{
    if (item == nullptr || rect == nullptr) return FALSE;
    const int top = (item->unitsAbove - ScrollTop()) * m_nItemHeight;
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
    if (point.y() < 0) return nullptr;
    return RowAtUnit(ScrollTop() + point.y() / m_nItemHeight);
}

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
    const int page = std::max(1, viewport()->height() / m_nItemHeight);
    QScrollBar* bar = verticalScrollBar();
    if (item->unitsAbove < top)
        bar->setValue(item->unitsAbove);
    else if (item->unitsAbove + item->integral > top + page)
        bar->setValue(item->unitsAbove + item->integral - page);
}

void CFlatTreeCtrl::ScrollLines(int lines)
{
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(ScrollTop() + lines);
}

void CFlatTreeCtrl::SetItemHeight(int height)
{
    m_nItemHeight = std::max(1, height);
    RowsChanged(GetCount());
}

void CFlatTreeCtrl::SetImageList(const ImageList* images)
{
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
    RowsChanged(GetCount());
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
    if (m_bRangeStale) UpdateScrollRange();
    return verticalScrollBar()->value();
}

void CFlatTreeCtrl::Redraw()
{
    if (!m_frame.isActive()) m_frame.start();
}

int CFlatTreeCtrl::ImageWidth() const
{
    return m_pImages != nullptr && !m_pImages->isEmpty() ? m_pImages->front().width() : kDefaultImageWidth;
}

void CFlatTreeCtrl::Renumber(int from)
{
    int units = from > 0 ? m_rows[from - 1]->unitsAbove + m_rows[from - 1]->integral : 0;
    for (int index = from; index < GetCount(); ++index) {
        TreeItem& row = *m_rows[index];
        row.index = index;
        row.unitsAbove = units;
        units += row.integral;
    }
    m_nUnits = units;
}

void CFlatTreeCtrl::RowsChanged(int from)
{
    Renumber(from);
    m_bRangeStale = true;
    Redraw();
}

void CFlatTreeCtrl::UpdateScrollRange()
{
    m_bRangeStale = false;
    const int page = std::max(1, viewport()->height() / m_nItemHeight);
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(page);
    bar->setRange(0, std::max(0, m_nUnits - page));
}

void CFlatTreeCtrl::DrawFrame()
{
    if (m_bRangeStale) UpdateScrollRange();
    // A hidden view is drawn whole when it is shown.
    if (isVisible()) viewport()->update();
}
