/*
 * Gives a QTableWidget an interface of rows, columns, GBK strings and extended-style bits. Some
 * bits become Qt properties as soon as they are set; others are looked up in m_extendedStyle when
 * a signal arrives or a box is set. Writers go through CellItem, which creates a missing cell,
 * while readers create nothing and answer with an empty string, 0 or FALSE. The first cell of a
 * row also holds its data value and check state, so replacing that item loses both.
 */
#include "controls/skinned_list.h"

#include "controls/skinned_header.h"
#include "platform/text_encoding.h"

#include <QHeaderView>

namespace {
constexpr int kItemDataRole = Qt::UserRole;
}

CSkinListCtrl::CSkinListCtrl(QWidget* parent) : QTableWidget(parent), m_header(new CSkinHeaderCtrl(this))
{
    setHorizontalHeader(m_header);
    verticalHeader()->hide();
    setShowGrid(false);
    setWordWrap(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // The handlers read the style when the signal arrives, so they are connected once and follow
    // later style changes.
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (m_extendedStyle & LVS_EX_ONECLICKACTIVATE) emit activated(index);
    });
    // With no button held, Qt emits this signal only under mouse tracking, which SetExtendedStyle
    // switches with the same bit.
    connect(this, &QAbstractItemView::entered, this, [this](const QModelIndex& index) {
        if (m_extendedStyle & LVS_EX_TRACKSELECT) selectRow(index.row());
    });
}

void CSkinListCtrl::SetExtendedStyle(DWORD style)
{
    m_extendedStyle = style;
    // The new style replaces the old one whole: 0x21 turns on grid and row selection and turns
    // tracking off.
    setShowGrid((style & LVS_EX_GRIDLINES) != 0);
    setSelectionBehavior((style & LVS_EX_FULLROWSELECT) ? QAbstractItemView::SelectRows
                                                        : QAbstractItemView::SelectItems);
    setMouseTracking((style & LVS_EX_TRACKSELECT) != 0);
}

QTableWidgetItem* CSkinListCtrl::CellItem(int row, int column)
{
    // The range is tested before an item is created, as the table could not take one for a cell
    // outside it.
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return nullptr;
    QTableWidgetItem* cell = item(row, column);
    if (cell == nullptr) {
        cell = new QTableWidgetItem;
        // The table owns the item from here on.
        setItem(row, column, cell);
    }
    return cell;
}

BOOL CSkinListCtrl::SetItemText(int row, int column, const std::string& text)
{
    QTableWidgetItem* cell = CellItem(row, column);
    if (cell == nullptr) return FALSE;
    cell->setText(GbkToQString(text));
    return TRUE;
}

std::string CSkinListCtrl::GetItemText(int row, int column) const
{
    const QTableWidgetItem* cell = item(row, column);
    return cell == nullptr ? std::string() : QStringToGbk(cell->text());
}

BOOL CSkinListCtrl::SetItemData(int row, quintptr data)
{
    QTableWidgetItem* cell = CellItem(row, 0);
    if (cell == nullptr) return FALSE;
    cell->setData(kItemDataRole, QVariant::fromValue(data));
    return TRUE;
}

quintptr CSkinListCtrl::GetItemData(int row) const
{
    const QTableWidgetItem* cell = item(row, 0);
    return cell == nullptr ? 0 : cell->data(kItemDataRole).value<quintptr>();
}

BOOL CSkinListCtrl::SetCheck(int row, BOOL checked)
{
    // Without the check-box style no cell is created either.
    QTableWidgetItem* cell = (m_extendedStyle & LVS_EX_CHECKBOXES) ? CellItem(row, 0) : nullptr;
    if (cell == nullptr) return FALSE;
    cell->setFlags(cell->flags() | Qt::ItemIsUserCheckable);
    cell->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return TRUE;
}

BOOL CSkinListCtrl::GetCheck(int row) const
{
    const QTableWidgetItem* cell = item(row, 0);
    // A cell that was never given a check state reads as unchecked.
    return cell != nullptr && cell->checkState() == Qt::Checked;
}

void CSkinListCtrl::resizeEvent(QResizeEvent* event)
{
    QTableWidget::resizeEvent(event);
    viewport()->update();
    // The header's empty strip depends on the width, so it is repainted along with the rows.
    m_header->viewport()->update();
}
