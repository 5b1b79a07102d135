/*
 * Shows user rows in columns chosen by an order string, with a head image per row and files
 * dropped onto a user. SetColumns comes first, because SetRow and SetColumnWidths find their
 * columns through the captions it records. A row stores only an image index in its first cell;
 * ApplyRowImage turns it into a picture from the current list, so rows and image list may arrive
 * in either order. A drop takes the record pointer from the row's data value and hands it with the
 * files to the buddy panel.
 */
#include "controls/user_list_ctrl.h"

#include "controls/app_settings.h"
#include "controls/dropped_files.h"
#include "controls/user_list_columns.h"
#include "platform/text_encoding.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>

#include <algorithm>
#include <utility>
#include <vector>

namespace {
// Qt::UserRole itself holds the value of SetItemData in the same cell, so the image index needs
// the next role.
constexpr int kImageIndexRole = Qt::UserRole + 1;
constexpr DWORD kUserListStyle =
    LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_ONECLICKACTIVATE | LVS_EX_UNDERLINEHOT;

// How many of a column's longest-looking texts are measured.
constexpr std::size_t kMeasuredTexts = 8;

// A width estimate without font metrics: wide (CJK) characters count twice.
int TextWeight(const QString& text)
{
    int weight = 0;
    // Three Latin letters weigh 3 and two Chinese characters 4, so the latter count as longer.
    for (const QChar c : text)
        weight += c.unicode() >= 0x2E80 ? 2 : 1;
    return weight;
}

}  // namespace

CUserListCtrl::CUserListCtrl(QWidget* parent) : CSkinListCtrl(parent)
{
}

void CUserListCtrl::SetColumns(const std::string& order)
{
    m_columnCaptions.clear();
    int position = 0;
    for (const UserListColumn& column : ColumnsFromOrder(order)) {
        const std::string caption = UserFieldCaption(column.field);
        insertColumn(position);
        auto* header = new QTableWidgetItem(GbkToQString(caption));
        header->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        setHorizontalHeaderItem(position, header);
        setColumnWidth(position, column.width);
        // Captions are added in step with the columns, so an index in this vector is a column
        // number; ColumnOfField relies on that.
        m_columnCaptions.push_back(caption);
        ++position;
    }
}

int CUserListCtrl::ColumnOfField(int field) const
{
    const std::string caption = UserFieldCaption(field);
    if (caption.empty()) return -1;
    // The first match wins: with the order "212", field 1 is found in column 0 and the copy in
    // column 2 is not filled by SetRow.
    for (std::size_t column = 0; column < m_columnCaptions.size(); ++column)
        if (m_columnCaptions[column] == caption) return static_cast<int>(column);
    return -1;
}

int CUserListCtrl::SetRow(int row, int lastField, const std::vector<std::string>* fields, int image)
{
    // Too few fields are refused with lastField + 1, one more than a filled row returns: lastField
    // 2 with two strings gives 3 and inserts nothing.
    if (fields == nullptr || static_cast<int>(fields->size()) < lastField + 1) return lastField + 1;
    // A negative row inserts nothing, but for lastField 0 or more the result equals that of a
    // filled row.
    if (row < 0) return lastField < 0 ? -1 : lastField;
    // A row past the end is appended: 100 in a list of five rows becomes 5.
    row = std::min(row, rowCount());
    insertRow(row);
    // This item must exist before the texts are set: SetItemText then reuses it and the image
    // index stays.
    auto* first = new QTableWidgetItem;
    first->setData(kImageIndexRole, image);
    setItem(row, 0, first);
    ApplyRowImage(row);
    if (lastField < 0) return row;
    for (int field = 0; field <= lastField && field < kUserFieldCount; ++field) {
        const int column = ColumnOfField(field);
        if (column >= 0 && column < columnCount()) SetItemText(row, column, (*fields)[field]);
    }
    return lastField;
}

int CUserListCtrl::GetRowImage(int row) const
{
    const QTableWidgetItem* first = row >= 0 && row < rowCount() ? item(row, 0) : nullptr;
    return first != nullptr ? first->data(kImageIndexRole).toInt() : -1;
}

void CUserListCtrl::SetRowImage(int row, int image)
{
    QTableWidgetItem* first = row >= 0 && row < rowCount() ? item(row, 0) : nullptr;
    if (first == nullptr) return;
    // The index is kept even if the current list has no such image, and is tried again when the
    // list changes.
    first->setData(kImageIndexRole, image);
    ApplyRowImage(row);
}

void CUserListCtrl::SetColumnWidths(const int* widths)
{
    // The widths are indexed by field, not by column, and the array must hold kUserFieldCount
    // entries.
    for (int field = 0; field < kUserFieldCount; ++field) {
        const int column = ColumnOfField(field);
        if (column < 0 || column >= columnCount() || widths[field] < 0) continue;
        // Only the low 16 bits count: 0x10064 sets 100 pixels.
        setColumnWidth(column, widths[field] & 0xFFFF);
    }
}

void CUserListCtrl::AutoSizeColumns()
{
    // Measuring every cell of thousands of rows is slow: the few texts that look longest are
    // measured, and the widest of them and the caption sets the width.
    for (int column = 0; column < columnCount(); ++column) {
        std::vector<std::pair<int, int>> longest;  // weight and row, the heaviest first
        for (int row = 0; row < rowCount(); ++row) {
            const QTableWidgetItem* cell = item(row, column);
            if (cell == nullptr) continue;
            const int weight = TextWeight(cell->text());
            // Once eight are kept, a text must outweigh the lightest of them to get in; on a tie
            // the earlier row stays.
            if (longest.size() == kMeasuredTexts && weight <= longest.back().first) continue;
            if (longest.size() == kMeasuredTexts) longest.pop_back();
            // Inserting before the first lighter entry keeps the order: 6 goes between 7 and 4.
            const auto place = std::find_if(longest.begin(), longest.end(),
                                            [weight](const auto& entry) { return entry.first < weight; });
            longest.insert(place, {weight, row});
        }
        // The header's own hint covers image, caption and margins, so an empty column still shows
        // its heading.
        int width = horizontalHeader()->sectionSizeHint(column);
        for (const auto& [weight, row] : longest)
            width = std::max(width, sizeHintForIndex(model()->index(row, column)).width() + (showGrid() ? 1 : 0));
        setColumnWidth(column, width);
    }
    viewport()->update();
}

BOOL CUserListCtrl::Init(HWND owner, DWORD)
{
    m_hOwner = owner;
    SetExtendedStyle(kUserListStyle);
    show();
    return TRUE;
}

const ImageList* CUserListCtrl::UseAppImageList(BOOL large)
{
    const ImageList* previous = m_pSmallImages;
    const ImageList* images = AppHeadImages(large);
    if (images == nullptr) return previous;
    // The list is borrowed, not copied, so it must live as long as this control uses it.
    m_pSmallImages = images;
    if (!m_pSmallImages->isEmpty()) setIconSize(m_pSmallImages->first().size());
    // The rows hold pictures of the previous list, so each is looked up again by its index.
    for (int row = 0; row < rowCount(); ++row)
        ApplyRowImage(row);
    return previous;
}

void CUserListCtrl::ApplyRowImage(int row)
{
    QTableWidgetItem* first = item(row, 0);
    if (first == nullptr) return;
    const int image = first->data(kImageIndexRole).toInt();
    const bool known = m_pSmallImages != nullptr && image >= 0 && image < m_pSmallImages->size();
    // An unknown index clears the picture, so none from an earlier list is left behind.
    first->setData(Qt::DecorationRole, known ? QVariant((*m_pSmallImages)[image]) : QVariant());
}

void CUserListCtrl::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CUserListCtrl::dragMoveEvent(QDragMoveEvent* event)
{
    // Qt asks again at each move. The base handler is not called, so the view's own rules for
    // dropping items play no part.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CUserListCtrl::dropEvent(QDropEvent* event)
{
    // rowAt gives -1 below the last row, and such a drop is ignored.
    const int row = rowAt(event->position().toPoint().y());
    // The row's value is used as a BuddyRecord pointer, so the record must outlive the row or the
    // value be reset first.
    auto* buddy = reinterpret_cast<BuddyRecord*>(row >= 0 ? GetItemData(row) : 0);
    if (m_pBuddyPanel == nullptr || row < 0 || row >= rowCount() || buddy == nullptr) return;
    // The drop is accepted before the files are gathered, so it counts as accepted even when none
    // are found.
    event->acceptProposedAction();
    const std::vector<DroppedFile> files = GatherDroppedFiles(*event->mimeData());
    if (!files.empty()) m_pBuddyPanel->SendDroppedFiles(buddy, files);
}
