#pragma once
// What the group panel's commands do to the held groups and on the wire, window-free: the
// invitations of a new group, a group's message mode and its unread count. The views
// hear of the changes through GroupViewsPort, as they do from the group commands.
#include "groups/group_engine_context.h"
#include "groups/group_record.h"
#include "groups/group_store.h"
#include "groups/group_views_port.h"
#include "groups/member_candidate_row.h"
#include "platform/win_types.h"

#include <string>
#include <vector>

class GroupPanelActions {
public:
    GroupPanelActions(const GroupEngineContext& engine, GroupStore& store, GroupViewsPort& views);

    // A new group: the multicast group joined, then the invitation with the record to the first
    // host-list record at the address of each chosen row (rows not in the host list are skipped).
    // Nothing is stored: the creator's own invitation comes back and is accepted.
    void InviteToNewGroup(const GroupRecord& record, const std::vector<MemberCandidateRow>& rows);
    // The held group's message mode, saved at once; FALSE when the group is not held.
    BOOL SetMessageMode(DWORD groupId, int mode);
    // The group's window was opened: its unread count goes back to 0 and the tree says so.
    void ClearUnread(DWORD groupId);

private:
    GroupEngineContext m_engine;
    GroupStore& m_store;
    GroupViewsPort& m_views;
};
