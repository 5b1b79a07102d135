/*
 * Shows the group rooms as a three-level tree: group rows at the root, one node under each, and
 * member rows under that node. Each row carries two hidden values, an image number that tells its
 * kind and a data value that identifies it, a group id or the address of a buddy record.
 * Operations walk down from group row to node to member row through finders that accept null, so a
 * missing level ends the search quietly. The tree owns its rows but not the buddy records, so a
 * member's rows must go before its record is freed.
 */
#include "groups/group_tree_ctrl.h"

#include "groups/group_chat_texts.h"
#include "groups/group_tree_rows.h"
#include "platform/text_encoding.h"

#include <QHeaderView>

namespace {

constexpr int kDataRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;

}  // namespace

CGroupTreeCtrl::CGroupTreeCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setIconSize(QSize(16, 16));
    // With this policy Qt emits customContextMenuRequested and leaves showing a menu to whoever is
    // connected.
    setContextMenuPolicy(Qt::CustomContextMenu);
    setExpandsOnDoubleClick(false);  // a double click opens the group instead
}

void CGroupTreeCtrl::SetImageList(const ImageList* images)
{
    // Only the pointer is kept, so the list must outlive its use here; rows already made keep the
    // icons they have until their image is set again.
    m_pImageList = images;
}

int CGroupTreeCtrl::ItemImage(const QTreeWidgetItem* item)
{
    return item != nullptr ? item->data(0, kImageRole).toInt() : -1;
}

std::uintptr_t CGroupTreeCtrl::ItemData(const QTreeWidgetItem* item)
{
    return item != nullptr ? static_cast<std::uintptr_t>(item->data(0, kDataRole).toULongLong()) : 0;
}

BuddyRecord* CGroupTreeCtrl::ItemMember(const QTreeWidgetItem* item)
{
    // The image number has to be checked before the cast: a group row's data is an id, and reading
    // that as a pointer would give a bogus record.
    if (item == nullptr || GroupTreeRowKindOf(ItemImage(item)) != GroupTreeRowKind::kMember) return nullptr;
    return reinterpret_cast<BuddyRecord*>(ItemData(item));
}

void CGroupTreeCtrl::SetItemImage(QTreeWidgetItem* item, int image)
{
    // The number is stored even when no picture exists for it, since the row's kind is read from
    // it.
    item->setData(0, kImageRole, image);
    if (m_pImageList != nullptr && image >= 0 && image < m_pImageList->size())
        item->setIcon(0, QIcon(m_pImageList->at(image)));
    else
        item->setIcon(0, QIcon());
}

QTreeWidgetItem* CGroupTreeCtrl::MakeItem(const std::string& text, int image, std::uintptr_t data)
{
    auto* item = new QTreeWidgetItem;
    item->setText(0, GbkToQString(text));
    // The 64-bit value has room for a 32-bit group id as well as a pointer.
    item->setData(0, kDataRole, QVariant::fromValue<qulonglong>(data));
    SetItemImage(item, image);
    return item;
}

QTreeWidgetItem* CGroupTreeCtrl::InsertCreateItem()
{
    QTreeWidgetItem* item = MakeItem(kCreateGroupText, kCreateGroupImage, 0);
    insertTopLevelItem(0, item);
    return item;
}

QTreeWidgetItem* CGroupTreeCtrl::InsertGroupItem(const std::string& name, DWORD groupId)
{
    QTreeWidgetItem* group = MakeItem(name, kGroupImage, groupId);
    addTopLevelItem(group);
    QTreeWidgetItem* node = MakeItem(kMemberNodeText, kMemberNodeImage, 0);
    // The node must stay the group's first child, because MemberNodeOf takes child 0 without
    // checking its kind.
    group->addChild(node);
    return node;
}

int CGroupTreeCtrl::FirstGroupRow() const
{
    // The create entry is never a group's row, even where a group's id matches its data; a tree
    // without it (too few images to show it) starts with its groups.
    const QTreeWidgetItem* first = topLevelItem(0);
    // With the create entry in place the groups start at row 1, otherwise at row 0; in an empty
    // tree the result is 0 and the callers' loops end at once.
    return first != nullptr && ItemImage(first) == kCreateGroupImage ? 1 : 0;
}

QTreeWidgetItem* CGroupTreeCtrl::FindGroupItem(DWORD groupId) const
{
    for (int i = FirstGroupRow(); i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = topLevelItem(i);
        if (ItemData(item) == groupId) return item;
    }
    return nullptr;
}

QTreeWidgetItem* CGroupTreeCtrl::MemberNodeOf(QTreeWidgetItem* groupItem)
{
    return groupItem != nullptr && groupItem->childCount() > 0 ? groupItem->child(0) : nullptr;
}

QTreeWidgetItem* CGroupTreeCtrl::FindMemberItem(QTreeWidgetItem* memberNode, const BuddyRecord* member)
{
    if (memberNode == nullptr) return nullptr;
    for (int i = 0; i < memberNode->childCount(); ++i) {
        QTreeWidgetItem* item = memberNode->child(i);
        // Rows are matched by the record's address and its content is not read, so an equal record
        // at another address counts as a different member.
        if (ItemData(item) == reinterpret_cast<std::uintptr_t>(member)) return item;
    }
    return nullptr;
}

BOOL CGroupTreeCtrl::AddMemberItem(DWORD groupId, BuddyRecord* member)
{
    if (member == nullptr) return FALSE;
    QTreeWidgetItem* node = MemberNodeOf(FindGroupItem(groupId));
    // An unknown group arrives here as a null node. The second test keeps a record from being
    // listed twice under one group.
    if (node == nullptr || FindMemberItem(node, member) != nullptr) return FALSE;
    // Without an image list the count passed on is 0.
    const int count = m_pImageList != nullptr ? static_cast<int>(m_pImageList->size()) : 0;
    node->addChild(MakeItem(GroupMemberLabel(*member), MemberItemImage(*member, count),
                            reinterpret_cast<std::uintptr_t>(member)));
    return TRUE;
}

BOOL CGroupTreeCtrl::DeleteMemberItem(DWORD groupId, BuddyRecord* member)
{
    if (member == nullptr) return FALSE;
    QTreeWidgetItem* item = FindMemberItem(MemberNodeOf(FindGroupItem(groupId)), member);
    if (item == nullptr) return FALSE;
    // Deleting a QTreeWidgetItem also takes it out of its parent, so no separate removal is
    // needed.
    delete item;
    return TRUE;
}

void CGroupTreeCtrl::DeleteMemberItems(BuddyRecord* member)
{
    if (member == nullptr) return;
    // Deleting null does nothing, so groups without this member need no test. Just rows below the
    // root go, which leaves the loop's index and count valid.
    for (int i = FirstGroupRow(); i < topLevelItemCount(); ++i)
        delete FindMemberItem(MemberNodeOf(topLevelItem(i)), member);
}

BOOL CGroupTreeCtrl::UpdateMemberItems(BuddyRecord* member)
{
    if (member == nullptr) return FALSE;
    const int count = m_pImageList != nullptr ? static_cast<int>(m_pImageList->size()) : 0;
    for (int i = FirstGroupRow(); i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = FindMemberItem(MemberNodeOf(topLevelItem(i)), member);
        if (item == nullptr) continue;
        // Here the record itself is read, so it must still be alive and already hold the new
        // values.
        item->setText(0, GbkToQString(GroupMemberLabel(*member)));
        SetItemImage(item, MemberItemImage(*member, count));
    }
    return TRUE;
}

BOOL CGroupTreeCtrl::DeleteGroupItem(DWORD groupId)
{
    QTreeWidgetItem* item = FindGroupItem(groupId);
    if (item == nullptr) return FALSE;
    // The member node and the member rows are deleted along with the group's row; the buddy
    // records they point to stay.
    delete item;
    return TRUE;
}

void CGroupTreeCtrl::UpdateGroupItemText(DWORD groupId)
{
    QTreeWidgetItem* item = FindGroupItem(groupId);
    std::string name;
    int unread = 0;
    // The old text stays when the row is missing, no lookup has been set or the lookup finds no
    // group. Calling an unset std::function would throw, hence the middle test.
    if (item == nullptr || !m_findGroup || !m_findGroup(groupId, &name, &unread)) return;
    item->setText(0, GbkToQString(GroupItemText(name, unread)));
}
