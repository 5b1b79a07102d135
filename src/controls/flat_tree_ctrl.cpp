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

}  // namespace

CFlatTreeCtrl::CFlatTreeCtrl(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFont(UiFont(12));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setSingleStep(1);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), [this] { viewport()->update(); });
}

HTREEITEM CFlatTreeCtrl::InsertItem(const std::string& text, int image, int selectedImage, HTREEITEM after)
{
    std::list<TreeItem>::iterator place;
    if (after == TVI_FIRST || after == TVI_ROOT)
        place = m_items.begin();
    else if (after == TVI_LAST || after == nullptr)
        place = m_items.end();
    else if (Contains(after))
        place = std::next(after->self);
    else
        return nullptr;
    TreeItem item;
    item.text = text;
    item.image = image;
    item.selectedImage = selectedImage;
    const auto inserted = m_items.insert(place, std::move(item));
    inserted->self = inserted;
    RowsChanged();
    return &*inserted;
}

void CFlatTreeCtrl::DeleteItem(HTREEITEM item)
{
    if (item == nullptr) return;
    m_items.erase(item->self);
    RowsChanged();
}

void CFlatTreeCtrl::DeleteAllItems()
{
    m_items.clear();
    RowsChanged();
}

HTREEITEM CFlatTreeCtrl::GetRootItem()
{
    return m_items.empty() ? nullptr : &m_items.front();
}

HTREEITEM CFlatTreeCtrl::GetNextItem(HTREEITEM item)
{
    if (item == nullptr) return nullptr;
    const auto next = std::next(item->self);
    return next == m_items.end() ? nullptr : &*next;
}

HTREEITEM CFlatTreeCtrl::GetFirstVisibleItem()
{
    const int first = verticalScrollBar()->value();
    int units = 0;
    for (TreeItem& item : m_items) {
        if (units + item.integral > first) return &item;
        units += item.integral;
    }
    return nullptr;
}

HTREEITEM CFlatTreeCtrl::GetNextVisibleItem(HTREEITEM item)
{
    HTREEITEM next = GetNextItem(item);
    if (next == nullptr) return nullptr;
    const int top = (UnitsBefore(next) - verticalScrollBar()->value()) * m_nItemHeight;
    return top < viewport()->height() ? next : nullptr;
}

void CFlatTreeCtrl::SetItemText(HTREEITEM item, const std::string& text)
{
    if (item == nullptr) return;
    item->text = text;
    viewport()->update();
}

void CFlatTreeCtrl::SetItemImage(HTREEITEM item, int image, int selectedImage)
{
    if (item == nullptr) return;
    item->image = image;
    item->selectedImage = selectedImage;
    viewport()->update();
}

void CFlatTreeCtrl::SetItemData(HTREEITEM item, std::uintptr_t data)
{
    if (item != nullptr) item->data = data;
}

void CFlatTreeCtrl::SetItemBold(HTREEITEM item, bool bold)
{
    if (item == nullptr) return;
    item->bold = bold;
    viewport()->update();
}

void CFlatTreeCtrl::SetItemSelected(HTREEITEM item, bool selected)
{
    if (item == nullptr) return;
    item->selected = selected;
    viewport()->update();
}

int CFlatTreeCtrl::GetSelectedItemCount() const
{
    return static_cast<int>(
        std::count_if(m_items.begin(), m_items.end(), [](const TreeItem& item) { return item.selected; }));
}

void CFlatTreeCtrl::SetItemIntegral(HTREEITEM item, int integral)
{
    if (item == nullptr || integral < 1) return;
    item->integral = integral;
    RowsChanged();
}

BOOL CFlatTreeCtrl::GetItemRect(HTREEITEM item, QRect* rect, BOOL textOnly)
{
    if (item == nullptr || rect == nullptr) return FALSE;
    const int top = (UnitsBefore(item) - verticalScrollBar()->value()) * m_nItemHeight;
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

void CFlatTreeCtrl::SetItemHeight(int height)
{
    m_nItemHeight = std::max(1, height);
    RowsChanged();
}

void CFlatTreeCtrl::SetImageList(const ImageList* images)
{
    m_pImages = images;
    viewport()->update();
}

void CFlatTreeCtrl::paintEvent(QPaintEvent*)
{
    QPainter dc(viewport());
    PaintPlain(dc);
}

void CFlatTreeCtrl::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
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

bool CFlatTreeCtrl::Contains(HTREEITEM item) const
{
    return std::any_of(m_items.begin(), m_items.end(), [item](const TreeItem& row) { return &row == item; });
}

int CFlatTreeCtrl::ImageWidth() const
{
    return m_pImages != nullptr && !m_pImages->isEmpty() ? m_pImages->front().width() : kDefaultImageWidth;
}

int CFlatTreeCtrl::UnitsBefore(HTREEITEM item) const
{
    int units = 0;
    for (auto it = m_items.begin(); it != item->self; ++it)
        units += it->integral;
    return units;
}

int CFlatTreeCtrl::TotalUnits() const
{
    int units = 0;
    for (const TreeItem& item : m_items)
        units += item.integral;
    return units;
}

void CFlatTreeCtrl::RowsChanged()
{
    const int page = std::max(1, viewport()->height() / m_nItemHeight);
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(page);
    bar->setRange(0, std::max(0, TotalUnits() - page));
    viewport()->update();
}
