/*
 * Carries out administration decisions on a group room through the store that holds the records,
 * the views that show them and the message manager that sends packets. Publishing an edit goes to
 * the store first, then to the open window and the tree, then to the network. Without a message
 * manager nothing is sent and no member rows are given, yet an edit is still stored and shown.
 */
#include "groups/group_admin_actions.h"

#include "common/string_helpers.h"
#include "groups/group_packet.h"
#include "groups/group_wire.h"
#include "groups/member_names.h"
#include "net/buddy_list.h"
#include "net/message_commands.h"
#include "net/msg_manager.h"

// The store and the views are held by reference, so both must outlive this object.
GroupAdminActions::GroupAdminActions(const GroupEngineContext& engine, GroupStore& store,
                                     GroupViewsPort& views)
    : m_engine(engine), m_store(store), m_views(views)
{
}

std::string GroupAdminActions::LocalMemberKey() const
{
    return m_engine.local().macText;
}

std::string GroupAdminActions::NamedMember(std::string_view text) const
{
    return NamedMemberText(text, [this](std::string_view key) {
        return KnownMemberName(m_engine.hosts, m_engine.settings, m_engine.local(), key);
    });
}

bool GroupAdminActions::PublishRecord(GroupRecord edited, bool nameChanged)
{
    GroupRecord* held = m_store.Find(edited.id);
    if (held == nullptr) return false;
    CMsgManager* manager = m_engine.manager;
    // Stamped before the record is stored and sent, so both steps see the local key as last
    // modifier. Without a manager the field stays as passed in.
    if (manager != nullptr)
        CopyStringN(edited.lastModifier, m_engine.local().macText.c_str(), sizeof edited.lastModifier);
    GroupStore::TakeNewerCopy(*held, edited);
    if (m_engine.saveGroupRooms) m_engine.saveGroupRooms(TRUE);
    GroupWindowView* window = m_views.FindGroupWindow(edited.id);
    // The window gets the merged held record, not edited, since the held one keeps its own local
    // fields.
    if (window != nullptr) window->SetGroupRecord(*held);
    if (nameChanged) {
        if (window != nullptr) window->SetTitle(GroupWindowTitle(*held));
        if (GroupTreeView* tree = m_views.GroupTree()) tree->UpdateGroupItemText(edited.id);
    }
    if (manager != nullptr) {
        const GroupPacket packet(*manager, kCommandGroupInfo, FormatMarkedBody(edited.id, ""), &edited);
        packet.SendToMulticast();
        // The listed members are also addressed one by one; with no window open the multicast is
        // the only send.
        if (window != nullptr) packet.SendToMembers(window->GroupMembers());
    }
    if (window != nullptr) window->InvalidateCountArea();
    return true;
}

void GroupAdminActions::SendMemberChanges(const GroupRecord& record, const MemberChanges& changes)
{
    CMsgManager* manager = m_engine.manager;
    if (manager == nullptr) return;
    const std::string body = FormatShortBody(record.id);
    const GroupPacket removal(*manager, kCommandGroupMemberRemoved, body);
    const DWORD ownAddress = m_engine.local().address;
    for (const MemberCandidateRow& row : changes.removed) {
        const BuddyRecord* buddy = FirstMemberBuddy(m_engine.hosts, RecordText(row.memberKey));
        if (buddy == nullptr) continue;
        // The local user removing itself: its own removal is then applied without asking.
        if (buddy->address == ownAddress) m_store.m_trust.ExpectOwnRemoval(record.id);
        // Both loops note what to expect before they send, so a reply cannot arrive ahead of the
        // note.
        removal.SendToHost(buddy->address, buddy->port);
    }
    // An invitation carries the record besides the body; a removal has the body alone.
    const GroupPacket invitation(*manager, kCommandGroupInvite | kGroupAdminInviteOption, body, &record);
    for (const MemberCandidateRow& row : changes.added) {
        const BuddyRecord* buddy = FirstMemberBuddy(m_engine.hosts, RecordText(row.memberKey));
        if (buddy == nullptr) continue;
        // Its joined notice is how the room learns it as a member.
        m_store.m_trust.ExpectInvitee(record.id, buddy->address);
        invitation.SendToHost(buddy->address, buddy->port);
    }
}

std::vector<MemberCandidateRow> GroupAdminActions::MemberRows(DWORD groupId) const
{
    if (m_engine.manager == nullptr) return {};
    const LocalIdentity own = m_engine.local();
    std::vector<MemberCandidateRow> rows = CandidateRowsFromHostList(
        m_engine.hosts, own.macText.c_str(), own.address, CandidateFields{TRUE, TRUE});
    // Each tick is set here from the store, whatever the row came with.
    for (MemberCandidateRow& row : rows)
        row.selected = m_store.IsMember(groupId, RecordText(row.memberKey)) ? TRUE : FALSE;
    return rows;
}
