// The group window's administration buttons: the room's information, its members and the refresh of
// the member list.
#include "groups/group_chat_dlg.h"

#include "groups/group_admin_actions.h"
#include "groups/group_admin_procedures.h"
#include "groups/group_chat_links.h"

namespace {

// The modify and manage buttons run their procedures on the room only while this machine holds it.
// That condition decides whether a button is enabled and is tested again at the click. A refresh
// announces the groups, then locks its button and starts a timer of ten seconds.
constexpr UINT kRefreshRestMs = 10000;

// The administration of a room this machine still holds; null otherwise.
std::unique_ptr<GroupAdminActions> ActionsFor(DWORD groupId)
{
    const GroupChatLinks& links = GetGroupChatLinks();
    // With no holdsGroup link the room counts as held; a null result makes the two handlers do
    // nothing.
    if (!links.adminActions || (links.holdsGroup && !links.holdsGroup(groupId))) return nullptr;
    return links.adminActions();
}

}  // namespace

void CGroupChatDlg::OnModifyGroupInfo()
{
    if (std::unique_ptr<GroupAdminActions> actions = ActionsFor(m_group.id))
        RunModifyGroupInfo(this, *actions, m_group);
}

void CGroupChatDlg::OnManageMembers()
{
    if (std::unique_ptr<GroupAdminActions> actions = ActionsFor(m_group.id))
        RunManageMembers(this, *actions, m_group);
}

void CGroupChatDlg::UpdateAdminButtons()
{
    const GroupChatLinks& links = GetGroupChatLinks();
    const bool held = !links.holdsGroup || links.holdsGroup(m_group.id);
    m_btnModifyData.setEnabled(held && links.adminActions);
    m_btnManageMembers.setEnabled(held && links.adminActions);
    m_btnRefreshMembers.setEnabled(held && links.announceGroups && m_bRefreshAllowed);
}

void CGroupChatDlg::OnRefreshMembers()
{
    const GroupChatLinks& links = GetGroupChatLinks();
    if (!m_bRefreshAllowed || !links.announceGroups) return;
    links.announceGroups();
    // Cleared before UpdateAdminButtons, which reads it: in the other order the button would stay
    // enabled during the rest period.
    m_bRefreshAllowed = FALSE;
    UpdateAdminButtons();
    SetTimer(kGroupRefreshLockTimer, kRefreshRestMs);
}
