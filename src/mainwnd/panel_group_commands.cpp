// The buddy panel's commands on one buddy group from the tree: its rights ("组权限设置") and whether
// its members still see the user while the user is invisible ("隐身对该组成员可见").
#include "common/buddy_groups.h"
#include "common/settings.h"
#include "common/settings_keys.h"
#include "common/string_helpers.h"
#include "mainwnd/buddy_commands.h"
#include "mainwnd/buddy_group_editor.h"
#include "mainwnd/buddy_group_view.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/buddy_tree_ctrl.h"
#include "net/message_commands.h"
#include "net/msg_engine.h"
#include "platform/message_box.h"
#include "settingsui/group_rights_dlg.h"

namespace {

// Shown for a header made by automatic grouping: its members are still ungrouped and belong to
// "我的好友", so the user should set the rights there or first move them into a group.
constexpr char kAutoGroupRightsHint[] =
    "您当前选择的组下的用户是您还没有分组的用户,是位于我的好友下的,现在显示的是对方自定义的组名,"
    "所以您应该选择我的好友组在那里设置权限,如果您想单独给这组设置权限的话,请先把该组用户分成一个组."
    "方法是:右键点击该组,选择将好友移动至组,再选择您要选择的组.然后再设置组权限";

}  // namespace

// Gives null in list mode, without settings or a tree, and when the caret is on a buddy. A
// non-null result therefore tells callers that settings and tree exist.
TreeItem* CBuddyPanelDlg::CaretGroupHeader() const
{
    if (m_engine.Settings() == nullptr || m_engine.Settings()->MembersShowMode == 0 || m_tree == nullptr)
        return nullptr;
    const HTREEITEM caret = m_tree->GetCaretItem();
    return caret != nullptr && m_tree->BuddyOfItem(caret) == nullptr ? caret : nullptr;
}

// Unlike CaretGroupHeader, this also accepts a buddy's row and then takes the group named in the
// buddy's record.
BuddyGroupRecord* CBuddyPanelDlg::GroupOfCaretRow() const
{
    if (m_engine.Settings() == nullptr || m_engine.Settings()->MembersShowMode == 0 || m_tree == nullptr)
        return nullptr;
    const HTREEITEM caret = m_tree->GetCaretItem();
    if (caret == nullptr) return nullptr;
    const BuddyRecord* buddy = m_tree->BuddyOfItem(caret);
    const std::string name = buddy != nullptr ? std::string(FixedFieldText(buddy->localGroup))
                                              : GroupNameOfHeader(caret->text);
    // An ungrouped buddy has an empty name, and the blacklist is excluded here, so the commands
    // get no record for either.
    if (name.empty() || name == kBlackListGroup) return nullptr;
    const int position = FindBuddyGroup(*m_engine.Settings(), name);
    // Points into the settings themselves, so a write through it changes the stored group.
    return position >= 0 ? &m_engine.EditSettings()->MemberGroups[position] : nullptr;
}

void CBuddyPanelDlg::OnGroupRights()
{
    const HTREEITEM header = CaretGroupHeader();
    if (header == nullptr) return;
    // Checked before the lookup by name, so such a header gets the explanation and not a silent
    // return.
    if (CBuddyTreeCtrl::IsAutoGroupHeader(header)) {
        MessageBox(GetSafeHwnd(), kAutoGroupRightsHint, "提示", MB_OK | MB_ICONINFORMATION);
        return;
    }
    const std::string name = GroupNameOfHeader(header->text);
    if (name == kBlackListGroup) return;
    const int position = FindBuddyGroup(*m_engine.Settings(), name);
    if (position < 0) return;
    // The same rights as the group manager edits, through its editor; the change reaches the store
    // with the next save.
    TreeGroupView view(m_tree);
    // The editor works directly on the settings and is given the tree through the view, so both
    // must outlive it.
    CBuddyGroupEditor editor(*m_engine.EditSettings(), m_engine.Hosts(), view);
    CBuddyGroupRightsDlg rights(this);
    rights.m_pSettings = m_engine.Settings();
    rights.m_strNames = name;
    rights.m_strGroupName = name;
    rights.m_rights = editor.SharedRights({position});
    // Cancelling leaves before ApplyRights, so the edited rights vanish with the dialog.
    if (rights.DoModal() != IDOK) return;
    editor.ApplyRights({position}, rights.m_rights);
}

void CBuddyPanelDlg::OnVisibleToGroup()
{
    BuddyGroupRecord* group = GroupOfCaretRow();
    if (group == nullptr) return;
    // Any nonzero value counts as on and becomes 0; 0 becomes 1.
    group->stayVisible = group->stayVisible != 0 ? 0 : 1;
    // While invisible, presence is announced again so that the group sees the change at once.
    if ((m_engine.Settings()->StatusValue & kStatusInvisible) != 0) PostRefresh();
    m_engine.SaveSettings(kSaveMainValues, TRUE, FALSE);
}

CommandState CBuddyPanelDlg::OnUpdateGroupCommand(UINT id) const
{
    if (id == ID_GROUP_RIGHTS) {
        const HTREEITEM header = CaretGroupHeader();
        // An automatic group's header stays enabled unless it bears the blacklist's name, so that
        // OnGroupRights can show its hint.
        return {header != nullptr && GroupNameOfHeader(header->text) != kBlackListGroup, false};
    }
    const BuddyGroupRecord* group = GroupOfCaretRow();
    // The first value enables the item, the second ticks it; the null test is repeated so that a
    // missing group gives an unticked item.
    return {group != nullptr, group != nullptr && group->stayVisible != 0};
}
