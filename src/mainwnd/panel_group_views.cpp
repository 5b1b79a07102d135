// What the buddy panel does for the group panel: hands its tree to the group commands, opens a group
// from a notice link as the tree does, and offers a buddy that came online to the groups it is a
// member of.
#include "groups/group_panel_dlg.h"
#include "groups/group_store.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/messenger_app.h"

#include <string>
#include <vector>

GroupTreeView* CBuddyPanelDlg::GroupTree()
{
    return m_pGroupPanel != nullptr && m_pGroupPanel->GetSafeHwnd() != nullptr ? m_pGroupPanel : nullptr;
}

void CBuddyPanelDlg::ShowGroupFromNotice(DWORD groupId)
{
    if (m_pGroupPanel != nullptr) m_pGroupPanel->OpenGroupById(groupId);
}

void CBuddyPanelDlg::OfferToGroupRooms(BuddyRecord* buddy)
{
    const CMessengerApp* app = CMessengerApp::Current();
    if (buddy == nullptr || buddy->extensionLevel == 0 || GroupTree() == nullptr || app == nullptr) return;
    // Ids first: adding a member may save, but never changes which groups are held.
    std::vector<DWORD> groupIds;
    for (const GroupRecord& record : app->m_groups.m_records)
        groupIds.push_back(record.id);
    const std::string memberKey = RecordText(buddy->identity);
    for (DWORD groupId : groupIds)
        AddGroupMember(groupId, memberKey, FALSE, TRUE, buddy->address);
}
