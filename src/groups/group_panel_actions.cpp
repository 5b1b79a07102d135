/*
 * Carries out the panel's commands on the held groups without touching a window. Groups are looked
 * up in the store by id for each call, and a group that is not held leaves everything as it was.
 * Changes go to the store first and to the tree or the saved data after that.
 */
#include "groups/group_panel_actions.h"

#include "groups/group_packet.h"
#include "groups/group_wire.h"
#include "net/buddy_list.h"
#include "net/message_commands.h"
#include "net/msg_manager.h"

GroupPanelActions::GroupPanelActions(const GroupEngineContext& engine, GroupStore& store,
                                     GroupViewsPort& views)
    : m_engine(engine), m_store(store), m_views(views)
{
}

void GroupPanelActions::InviteToNewGroup(const GroupRecord& record, const std::vector<MemberCandidateRow>& rows)
{
    CMsgManager* manager = m_engine.manager;
    if (manager == nullptr) return;
    manager->JoinGroupAddr();
    const GroupPacket invitation(*manager, kCommandGroupInvite, FormatShortBody(record.id), &record);
    if (!invitation.IsReady()) return;
    for (const MemberCandidateRow& row : rows) {
        if (!row.selected) continue;
        const BuddyRecord* buddy = m_engine.hosts.FindFirstAt(row.address);
        if (buddy == nullptr) continue;
        // Its joined notice is how the room learns it as a member.
        m_store.m_trust.ExpectInvitee(record.id, buddy->address);
        // Sent after the invitee is noted as expected, so that its answer cannot come first.
        invitation.SendToHost(buddy->address, buddy->port);
    }
}

BOOL GroupPanelActions::SetMessageMode(DWORD groupId, int mode)
{
    GroupRecord* record = m_store.Find(groupId);
    if (record == nullptr) return FALSE;
    record->messageMode = mode;
    // Without a save function the mode changes in memory only, and the result is still TRUE.
    if (m_engine.saveGroupRooms) m_engine.saveGroupRooms(TRUE);
    return TRUE;
}

void GroupPanelActions::ClearUnread(DWORD groupId)
{
    GroupRecord* record = m_store.Find(groupId);
    if (record == nullptr || record->unreadCount == 0) return;
    record->unreadCount = 0;
    // The count is reset before this call, which passes only the id: the row's text is made from
    // the stored record.
    if (GroupTreeView* tree = m_views.GroupTree()) tree->UpdateGroupItemText(groupId);
}
