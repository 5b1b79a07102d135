// The panel's commands on buddy groups: new group, group manager, rename, filing buddies into a
// group, folding and unfolding all groups, and the member order of one group.
#include "common/buddy_groups.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "controls/user_list_ctrl.h"
#include "mainwnd/buddy_commands.h"
#include "mainwnd/buddy_group_view.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/buddy_tree_ctrl.h"
#include "mainwnd/group_name_dlg.h"
#include "mainwnd/manage_groups_dlg.h"
#include "net/buddy_list.h"
#include "net/msg_engine.h"
#include "platform/message_box.h"

namespace {

// The sort keys of the "排序" entries: user name, host, login name, group, address.
constexpr int kSortKeysOfEntries[] = {0, 3, 6, 2, 5};

void Tell(HWND owner, const std::string& text)
{
    MessageBox(owner, text, "提示", MB_OK | MB_ICONINFORMATION);
}

}  // namespace

// A null m_tree turns this and the two methods below into no-ops; OnMoveToGroup counts on that in
// list mode and for its bulk move.
void TreeGroupView::RefileBuddy(BuddyRecord* buddy, const std::string& oldGroup)
{
    if (m_tree != nullptr) m_tree->MoveBuddy(buddy, oldGroup);
}

void TreeGroupView::GroupAppended(const std::string& name)
{
    if (m_tree != nullptr) m_tree->InsertGroupNode(name, 0, FALSE, TRUE);
}

void TreeGroupView::GroupRemoving(const std::string& name)
{
    if (m_tree != nullptr) m_tree->RemoveGroupNode(name);
}

// The id is not checked here, so the caller must confirm the range first, as OnSortMembers does.
// ID_SORT_FIRST + 2 gives index 2 and so key 6, the login name.
int CBuddyPanelDlg::SortKeyOfCommand(UINT id)
{
    return kSortKeysOfEntries[id - ID_SORT_FIRST];
}

// Yields the record whose sortSetting belongs to the header: the settings' group for a bold
// header, the tree's automatic group otherwise. A row that carries data is no header and gives
// null. For a bold header the pointer goes into MemberGroups, so it is good only until that list
// changes.
BuddyGroupRecord* CBuddyPanelDlg::SortedGroupOfHeader(TreeItem* header)
{
    if (m_engine.Settings() == nullptr || m_tree == nullptr || header == nullptr || header->data != 0)
        return nullptr;
    std::string name = GroupNameOfHeader(header->text);
    if (header->bold) {
        const int position = FindBuddyGroup(*m_engine.Settings(), name);
        return position >= 0 ? &m_engine.EditSettings()->MemberGroups[position] : nullptr;
    }
    // The header of peers without a group shows kUngroupedPeers, but the group behind it is looked
    // up by the empty name.
    if (name == kUngroupedPeers) name.clear();
    return m_tree->FindAutoGroup(name);
}

void CBuddyPanelDlg::OnNewGroup()
{
    if (m_engine.Settings() == nullptr) return;
    CGroupNameDlg dialog(this);
    // Settings are tested again after DoModal, because messages are still handled while the dialog
    // is open and the earlier test no longer proves anything.
    if (dialog.DoModal() != IDOK || m_engine.Settings() == nullptr) return;
    if (LocateBuddyGroup(*m_engine.Settings(), dialog.m_strName) >= 0) {
        Tell(GetSafeHwnd(), "您要新增的组名已存在.");
        return;
    }
    BuddyGroupRecord record = MakeBuddyGroupRecord(dialog.m_strName);
    record.collapsed = 0;
    // Position 0 in the dialog means the end of the list, another value the front: with 4 groups
    // the record goes to index 4 or to index 0. The tree gets the same choice, so headers and
    // records keep one order.
    const bool atEnd = dialog.m_nPosition == 0;
    if (!InsertBuddyGroup(*m_engine.EditSettings(), record,
                          atEnd ? static_cast<int>(m_engine.Settings()->MemberGroups.size()) : 0))
        return;
    if (m_tree != nullptr) m_tree->InsertGroupNode(dialog.m_strName, 0, FALSE, atEnd);
    m_engine.SaveSettings(1, TRUE, FALSE);
}

void CBuddyPanelDlg::OnManageGroups()
{
    CManageGroupsDlg dialog(this);
    dialog.m_pPanel = this;
    dialog.DoModal();
}

void CBuddyPanelDlg::OnRenameGroup()
{
    if (m_engine.Settings() == nullptr || m_engine.Settings()->MembersShowMode == 0 || m_tree == nullptr)
        return;
    HTREEITEM caret = m_tree->GetCaretItem();
    if (caret == nullptr || m_tree->BuddyOfItem(caret) != nullptr) return;
    // Bold headers stand for the user's own groups. The others come from group names that peers
    // announce and have no record to rename, so the user is told how to file such peers instead.
    if (!caret->bold) {
        Tell(GetSafeHwnd(),
             "您当前选择的组下的用户是您还没有分组的用户,是位于我的好友下的,现在显示的是对方自定义的组名,"
             "所以您不能修改这组名.\r\n您可以把该组用户分成一个组,方法是:右键点击该组,选择将好友移动至组,"
             "再选择您要选择的组.");
        return;
    }
    const std::string name = GroupNameOfHeader(caret->text);
    if (!IsFixedBuddyGroup(name)) RenameGroup(name);
}

// A group's name is stored in its record, in the memo-group entries, in the localGroup of listed
// buddies and in the tree header. All four change here together; one left behind would tie buddies
// to a name that no group bears.
void CBuddyPanelDlg::RenameGroup(const std::string& oldName)
{
    if (m_engine.Settings() == nullptr) return;
    CEditGroupNameDlg dialog(this);
    dialog.m_strOldName = oldName;
    if (dialog.DoModal() != IDOK || m_engine.Settings() == nullptr) return;
    const std::string& newName = dialog.m_strNewName;
    if (LocateBuddyGroup(*m_engine.Settings(), newName) >= 0) {
        Tell(GetSafeHwnd(), "修改后的组名已存在。");
        return;
    }
    const int position = LocateBuddyGroup(*m_engine.Settings(), oldName);
    if (position >= 0 && RenameBuddyGroup(*m_engine.EditSettings(), position, newName)) {
        if (m_tree != nullptr) m_tree->RenameGroupNode(oldName, newName);
        for (auto& [identity, group] : m_engine.EditSettings()->memoGroupNames)
            if (group == oldName) group = newName;
        for (int i = 0; i < m_engine.Hosts().GetCount(); ++i) {
            BuddyRecord* buddy = m_engine.Hosts().GetAt(i);
            if (buddy != nullptr && FixedFieldText(buddy->localGroup) == oldName)
                CopyStringN(buddy->localGroup, newName.c_str(), sizeof buddy->localGroup);
        }
    }
    m_engine.SaveSettings(1, TRUE, FALSE);
}

// The id carries a group's position: with 3 groups, ID_MOVE_TO_GROUP_FIRST + 1 is the second one,
// while + 3 lies past the end and is accepted only for an automatic group, where it asks for a new
// group. A single tree row updates the tree directly; a multiple selection, or the list, is filed
// silently and then refilled.
void CBuddyPanelDlg::OnMoveToGroup(UINT id)
{
    if (m_engine.Settings() == nullptr || !IsMoveToGroupCommand(id)) return;
    const std::size_t index = id - ID_MOVE_TO_GROUP_FIRST;
    const bool tree = m_engine.Settings()->MembersShowMode != 0 && m_tree != nullptr;
    TreeGroupView view(tree ? m_tree : nullptr);
    CBuddyGroupEditor editor(*m_engine.EditSettings(), m_engine.Hosts(), view);
    HTREEITEM caret = tree ? m_tree->GetCaretItem() : nullptr;
    const bool single = tree && m_tree->GetSelectedCount() <= 1;

    if (single && CBuddyTreeCtrl::IsAutoGroupHeader(caret)) {
        // The whole automatic group: its peers are filed under a group of the user's own.
        const std::string shown = GroupNameOfHeader(caret->text);
        const std::string peerGroup = shown == kUngroupedPeers ? std::string() : shown;
        std::string target;
        if (index < m_engine.Settings()->MemberGroups.size()) {
            target = std::string(FixedFieldText(m_engine.Settings()->MemberGroups[index].name));
            // The peers of an automatic group are already filed under kMyFriendsGroup, as the loop
            // below requires, so this target would change nothing.
            if (target == kMyFriendsGroup) return;
        } else {
            target = shown == kUngroupedPeers ? std::string("其他好友") : shown;
            if (LocateBuddyGroup(*m_engine.Settings(), target) < 0) {
                BuddyGroupRecord record = MakeBuddyGroupRecord(target);
                // The new group inherits the fold state of the automatic one: "1" means folded, a
                // missing entry or another value unfolded.
                const auto status = m_engine.Settings()->ObjectGroupStatus.find(shown);
                record.collapsed =
                    status != m_engine.Settings()->ObjectGroupStatus.end() && status->second == "1" ? 1 : 0;
                if (!AppendBuddyGroup(*m_engine.EditSettings(), record)) return;
                m_tree->InsertGroupNode(target, 0, record.collapsed, TRUE);
            }
        }
        // The members are collected before the first is filed, because FileBuddy rewrites
        // localGroup, at times that of a second host too, and the test below reads this field.
        std::vector<BuddyRecord*> members;
        for (int i = 0; i < m_engine.Hosts().GetCount(); ++i) {
            BuddyRecord* buddy = m_engine.Hosts().GetAt(i);
            if (buddy != nullptr && FixedFieldText(buddy->localGroup) == kMyFriendsGroup &&
                TrimGroupName(std::string(FixedFieldText(buddy->peerGroup))) == peerGroup)
                members.push_back(buddy);
        }
        for (BuddyRecord* buddy : members)
            editor.FileBuddy(buddy, target);
        m_engine.SaveSettings(1, TRUE, FALSE);
        return;
    }

    if (index >= m_engine.Settings()->MemberGroups.size()) return;
    const std::string target(FixedFieldText(m_engine.Settings()->MemberGroups[index].name));
    if (single) {
        BuddyRecord* buddy = m_tree->BuddyOfItem(caret);
        if (buddy == nullptr || FixedFieldText(buddy->localGroup) == target) return;
        editor.FileBuddy(buddy, target);
        m_engine.SaveSettings(1, TRUE, FALSE);
        return;
    }
    std::vector<BuddyRecord*> chosen;
    if (tree) {
        for (HTREEITEM row = m_tree->GetFirstSelectedItem(); row != nullptr;
             row = m_tree->GetNextSelectedItem(row))
            if (BuddyRecord* buddy = m_tree->BuddyOfItem(row)) chosen.push_back(buddy);
    } else {
        chosen = SelectedListBuddies();
    }
    // The view is refilled once after all of them; no row is re-filed one by one.
    TreeGroupView quiet(nullptr);
    CBuddyGroupEditor mover(*m_engine.EditSettings(), m_engine.Hosts(), quiet);
    int moved = 0;
    for (BuddyRecord* buddy : chosen) {
        // Buddies already in the target are neither filed nor counted: of 5 chosen with 2 there,
        // the message reports 3. If none is left, saving, refilling and the message are all
        // skipped.
        if (FixedFieldText(buddy->localGroup) == target) continue;
        mover.FileBuddy(buddy, target);
        ++moved;
    }
    if (moved == 0) return;
    m_engine.SaveSettings(1, TRUE, FALSE);
    RefillBuddyView(FALSE);
    Tell(GetSafeHwnd(), "成功对 " + std::to_string(moved) + " 个移动至组 " + target + " 中");
}

void CBuddyPanelDlg::OnCollapseAllGroups()
{
    if (m_engine.Settings() == nullptr || m_engine.Settings()->MembersShowMode == 0 || m_tree == nullptr)
        return;
    for (BuddyGroupRecord& group : m_engine.EditSettings()->MemberGroups)
        group.collapsed = 1;
    m_tree->ResetGroups(FALSE);
}

void CBuddyPanelDlg::OnExpandAllGroups()
{
    if (m_engine.Settings() == nullptr || m_engine.Settings()->MembersShowMode == 0 || m_tree == nullptr)
        return;
    // ToggleGroup flips a group, so only the folded ones are passed to it. Their names are copied
    // out first, so that no loop over MemberGroups is running while the tree works on the groups.
    std::vector<std::string> folded;
    for (const BuddyGroupRecord& group : m_engine.Settings()->MemberGroups)
        if (group.collapsed == 1) folded.emplace_back(FixedFieldText(group.name));
    for (const std::string& name : folded)
        m_tree->ToggleGroup(name, TRUE);
}

void CBuddyPanelDlg::OnSortMembers(UINT id)
{
    if (m_engine.Settings() == nullptr || id < ID_SORT_FIRST || id > ID_SORT_LAST) return;
    const int position = static_cast<int>(id - ID_SORT_FIRST);
    if (m_engine.Settings()->MembersShowMode == 0) {
        // The entry picks the column at its place, whatever field that column shows.
        if (m_list == nullptr || position >= m_list->columnCount()) return;
        OnListColumnClick(position);
        m_engine.SaveSettings(1, TRUE, FALSE);
        return;
    }
    if (m_tree == nullptr) return;
    HTREEITEM caret = m_tree->GetCaretItem();
    if (caret == nullptr || m_tree->BuddyOfItem(caret) != nullptr) return;
    if (BuddyGroupRecord* group = SortedGroupOfHeader(caret)) {
        const int key = SortKeyOfCommand(id);
        // The setting is the key, plus 8 when the same key is chosen a second time. Choosing key 6
        // turns 3 into 6 and then 6 into 14; a third time 14 % 8 is 6 but 14 / 8 is 1, so it
        // returns to 6.
        group->sortSetting = group->sortSetting % 8 == key && group->sortSetting / 8 == 0 ? key + 8 : key;
        const std::string name = GroupNameOfHeader(caret->text);
        const bool own = caret->bold;
        // An unfolded group is toggled twice and a folded one once, so the group ends open in
        // either case.
        if (group->collapsed == 0) m_tree->ToggleGroup(name, own);
        m_tree->ToggleGroup(name, own);
    }
    m_engine.SaveSettings(1, TRUE, FALSE);
}
