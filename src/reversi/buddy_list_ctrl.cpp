/*
 * Shows users as rows of a tree whose columns follow a text of digits. SetColumns turns the digits
 * into m_fields, and ColumnOf searches that list so that AddRow can put each value under its
 * column. Rows already present are not rearranged, so SetColumns has to come before AddRow.
 */
#include "reversi/buddy_list_ctrl.h"

#include <QHeaderView>

using namespace Qt::StringLiterals;

namespace {

const QStringList kHeaders = {u"用户名"_s, u"主机"_s, u"登录名"_s, u"组名"_s, u"自定义组名"_s, u"IP地址"_s};
constexpr int kDefaultWidths[CBuddyListCtrl::kFieldCount] = {100, 100, 100, 150, 150, 100};

}  // namespace

CBuddyListCtrl::CBuddyListCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    header()->setDefaultAlignment(Qt::AlignLeft);
}

void CBuddyListCtrl::SetColumns(const QString& order)
{
    m_fields.clear();
    QList<int> widths;
    for (QChar digit : order) {
        // '1' becomes field 0, so "31" gives the fields 2 and 0: ColumnOf(0) is then 1 and
        // ColumnOf(1) is -1. For a digit given twice ColumnOf finds the first of its two columns.
        const int field = digit.unicode() - u'1';
        if (field < 0 || field >= kFieldCount) continue;
        m_fields.append(field);
        widths.append(order == u"123456"_s ? kDefaultWidths[field] : 100);
    }
    QStringList headers;
    for (int field : m_fields)
        headers.append(kHeaders[field]);
    setColumnCount(static_cast<int>(m_fields.size()));
    setHeaderLabels(headers);
    for (int i = 0; i < widths.size(); ++i)
        setColumnWidth(i, widths[i]);
}

int CBuddyListCtrl::ColumnOf(int field) const
{
    return static_cast<int>(m_fields.indexOf(field));
}

void CBuddyListCtrl::AddRow(int row, int lastField, const QStringList& values)
{
    if (values.size() < lastField + 1) return;
    auto* item = new QTreeWidgetItem;
    for (int field = 0; field <= lastField; ++field) {
        const int column = ColumnOf(field);
        // A value whose field has no column is left out of the row.
        if (column >= 0) item->setText(column, values[field]);
    }
    insertTopLevelItem(row, item);
}

void CBuddyListCtrl::AutoSizeColumns()
{
    for (int column = 0; column < columnCount(); ++column)
        resizeColumnToContents(column);
    viewport()->update();
}
