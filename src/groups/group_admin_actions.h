#pragma once
// What the owner's administration does to the held rooms, the views and the wire once the dialogs
// have answered, window-free and the same from the group panel and the group window: an edited
// record stored, shown and sent to the room; removals and invitations sent to the chosen members.
#include "groups/group_admin_rules.h"
#include "groups/group_engine_context.h"
#include "groups/group_record.h"
#include "groups/group_store.h"
#include "groups/group_views_port.h"

#include <string>
#include <string_view>
#include <vector>

class GroupAdminActions {
public:
    GroupAdminActions(const GroupEngineContext& engine, GroupStore& store, GroupViewsPort& views);

    // The edited record replaces the held one (which keeps its local fields) and the open window's
    // copy; a new name retitles the window and the tree row. Then, signed with the local member key
    // as its last modifier, it goes to the multicast group and to each member of the open window's
    // list. False when the room is not held (nothing changes or goes).
    bool PublishRecord(GroupRecord edited, bool nameChanged);

    // Each removed member's machine is told to leave, then each added one is invited with the
    // record; rows whose member key the host list does not show get nothing.
    void SendMemberChanges(const GroupRecord& record, const MemberChanges& changes);

    // The member manager's rows: the buddies that may be invited, with their local group and member
    // key, ticked where the room holds their membership.
    std::vector<MemberCandidateRow> MemberRows(DWORD groupId) const;

    std::string LocalMemberKey() const;
    // A record's owner or last modifier as "name(key)", named as the program knows the key.
    std::string NamedMember(std::string_view text) const;

private:
    GroupEngineContext m_engine;
    GroupStore& m_store;
    GroupViewsPort& m_views;
};
