// Where a buddy goes: its row in the sorted list, and the row after which it stands in its tree group.
#include "common/buddy_groups.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "controls/user_list_ctrl.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/buddy_tree_ctrl.h"
#include "net/buddy_order.h"
#include "net/msg_engine.h"

#include <cstring>

int CBuddyPanelDlg::GetListInsertIndex(BuddyRecord* buddy)
{
    if (m_list == nullptr) return 0;
    const auto compareWithRow = [&](int index) {
        BuddyRecord* row = BuddyOfListRow(index);
        return row != nullptr ? CompareBuddies(buddy, row) : 1;
    };
    return BinaryInsertionIndex(m_list->GetItemCount(), compareWithRow, false);
}

TreeItem* CBuddyPanelDlg::GetTreeInsertAfter(BuddyRecord* buddy)
{
    if (m_tree == nullptr || buddy == nullptr) return nullptr;
    const std::string localGroup(FixedFieldText(buddy->localGroup));
    const std::string peerGroup(FixedFieldText(buddy->peerGroup));
    HTREEITEM header;
    const BuddyGroupRecord* group = nullptr;
    if (localGroup == kMyFriendsGroup && m_engine.Settings() != nullptr &&
        m_engine.Settings()->MyFriendsAutoGroup != 0) {
        header = m_tree->FindGroupNode(peerGroup + kAutoGroupMark);
        group = m_tree->FindAutoGroup(peerGroup);
    } else {
        header = m_tree->FindGroupNode(localGroup);
        const int position =
            m_engine.Settings() != nullptr ? FindBuddyGroup(*m_engine.Settings(), localGroup) : -1;
        if (position >= 0) group = &m_engine.Settings()->MemberGroups[position];
    }
    // A group without a record sorts by name, ascending.
    const int key = group != nullptr ? group->sortSetting % 8 : kSortByName;
    const BOOL descending = group != nullptr ? group->sortSetting / 8 : FALSE;
    if (header == nullptr || m_tree->GetItemData(header) != 0) return nullptr;

    // The group's rows lie between its header and the next one; a header inside stops the group.
    const int first = m_tree->GetItemIndex(header) + 1;
    const auto compareWithRow = [&](int index) {
        auto* other = reinterpret_cast<BuddyRecord*>(m_tree->GetItemData(m_tree->GetItemAt(first + index)));
        return other != nullptr ? CompareBuddiesBy(buddy, other, key, descending) : -1;
    };
    const int place = BinaryInsertionIndex(m_tree->NextHeaderIndex(header) - first, compareWithRow, true);
    return place > 0 ? m_tree->GetItemAt(first + place - 1) : nullptr;
}
