// Invitations, joins, removals and departures.
#include "common/settings.h"
#include "groups/group_commands.h"
#include "groups/group_notice_links.h"
#include "groups/group_packet.h"
#include "groups/group_wire.h"
#include "net/message_commands.h"
#include "net/msg_engine.h"
#include "net/msg_manager.h"

namespace {

constexpr int kInvitationLifetime = 86400000;

// "%s(%s)(%s)": a user's name, host name and member key in a departure text.
std::string UserTriple(const std::string& name, const std::string& host, const std::string& key)
{
    return name + "(" + host + ")(" + key + ")";
}

}  // namespace

void CGroupCommands::OnGroupInvite(const MsgPacket* packet)
{
    if (packet == nullptr || Manager() == nullptr || Settings() == nullptr) return;
    std::string plain;
    DWORD groupId = 0;
    GroupRecord record;
    if (!DecipherGroupBody(*Manager(), *packet, &plain) || !ReadShortBody(plain, &groupId)) return;
    // Id 0 is never a group: such an invitation would make a record no command can reach.
    if (groupId == 0 || !ReadAttachedRecord(*packet, &record) || record.id != groupId) return;
    if (packet->address == Manager()->m_localAddress) {
        AcceptGroupInvite(record);
        return;
    }
    m_pendingInvitations.push_back(record);
    AddNotice("邀请加入群通知",
              "您被 " + RecordText(record.owner) + " 邀请加入群:" + RecordText(record.name) +
                  ".\r\n您是否同意加入该群?",
              InvitationNoticeLink(groupId), kInvitationLifetime);
}

void CGroupCommands::AcceptInvitationFromLink(DWORD groupId)
{
    if (m_store.Holds(groupId)) return;
    for (auto it = m_pendingInvitations.begin(); it != m_pendingInvitations.end(); ++it) {
        if (it->id != groupId) continue;
        const GroupRecord record = *it;
        m_pendingInvitations.erase(it);
        AcceptGroupInvite(record);
        return;
    }
}

void CGroupCommands::AcceptGroupInvite(GroupRecord record)
{
    if (Manager() == nullptr || Settings() == nullptr) return;
    const GroupPacket joined(*Manager(), kCommandGroupMemberJoined, FormatMarkedBody(record.id, ""));
    if (m_store.Holds(record.id)) {
        joined.SendToAnnouncementTargets(*Settings());
        return;
    }
    const GroupRecord& held = m_store.AppendAccepted(record, Settings()->QunMsgOpt, LocalMemberKey());
    const std::string name = RecordText(held.name);
    const std::string owner = RecordText(held.owner);
    if (GroupTreeView* tree = m_views.GroupTree()) tree->InsertGroupItem(name, record.id);
    if (m_store.m_records.size() == 1) Manager()->JoinGroupAddr();
    joined.SendToAnnouncementTargets(*Settings());
    if (Settings()->QunNotice)
        AddNotice("加入群通知", "您已被 " + owner + " 加入群:" + name, GroupNoticeLink(record.id), GroupNoticeLifetime());
    // Saved when the own joined notice comes back through the multicast loop.
    AnnounceGroups();
}

void CGroupCommands::OnGroupMemberJoined(const MsgPacket* packet)
{
    if (packet == nullptr || packet->extensionLevel == 0 || Manager() == nullptr) return;
    std::string plain;
    MarkedBody body;
    if (!DecipherGroupBody(*Manager(), *packet, &plain) || !ReadMarkedBody(plain, PayloadEnd::kWhole, &body)) return;
    const std::string memberKey = RecordText(packet->macText);
    const bool isNew = !m_store.IsMember(body.groupId, memberKey);
    AddGroupMember(body.groupId, memberKey, TRUE, TRUE, packet->address);
    SaveGroups(TRUE);
    const GroupRecord* record = m_store.Find(body.groupId);
    if (!isNew || Settings() == nullptr || !Settings()->QunNotice || record == nullptr || memberKey == LocalMemberKey())
        return;
    const BuddyRecord* buddy = FindBuddyAt(packet->address);
    const std::string displayName = buddy != nullptr ? RecordText(buddy->displayName) : std::string();
    AddNotice("群增加成员通知", "用户 " + displayName + "(" + memberKey + ") 加入群:" + RecordText(record->name),
              GroupNoticeLink(body.groupId), GroupNoticeLifetime());
}

void CGroupCommands::AddGroupMember(DWORD groupId, const std::string& memberKey, BOOL addIfAbsent,
                                    BOOL refreshIfPresent, DWORD /*address*/)
{
    const bool present = m_store.IsMember(groupId, memberKey);
    if ((!addIfAbsent && !present) || (!refreshIfPresent && present)) return;
    if (!m_store.Holds(groupId)) return;
    if (!present) m_store.AddMembership(groupId, memberKey);
    if (BuddyRecord* buddy = FindMemberBuddy(memberKey)) {
        if (GroupTreeView* tree = m_views.GroupTree()) tree->AddMemberItem(groupId, buddy);
        if (GroupWindowView* window = m_views.FindGroupWindow(groupId)) {
            window->AddMember(buddy);
            window->InvalidateCountArea();
        }
    }
    SaveGroups(FALSE);
}

void CGroupCommands::ShowMemberOnline(BuddyRecord* buddy)
{
    if (buddy == nullptr || buddy->extensionLevel == 0 || m_views.GroupTree() == nullptr) return;
    const std::string memberKey = RecordText(buddy->identity);
    std::vector<DWORD> groupIds;
    for (const GroupRecord& record : m_store.m_records) groupIds.push_back(record.id);
    for (DWORD groupId : groupIds) AddGroupMember(groupId, memberKey, FALSE, TRUE, buddy->address);
}

std::string CGroupCommands::OwnDepartureText() const
{
    return UserTriple(RecordText(Settings()->NICKNAMESTR_STR), RecordText(Manager()->m_hostName), LocalMemberKey()) +
           " 离开了此群.";
}

std::string CGroupCommands::RemovalText(const MsgPacket& packet, const BuddyRecord& remover) const
{
    if (packet.address == Manager()->m_localAddress) return OwnDepartureText();
    const std::string self = UserTriple(RecordText(Settings()->NICKNAMESTR_STR), RecordText(Manager()->m_hostName),
                                        LocalMemberKey());
    return UserTriple(RecordText(remover.displayName), RecordText(remover.hostName), RecordText(remover.identity)) +
           " 请 " + self + " 离开了此群.";
}

void CGroupCommands::OnGroupMemberRemoved(const MsgPacket* packet)
{
    if (Manager() == nullptr || packet == nullptr || Settings() == nullptr) return;
    std::string plain;
    DWORD groupId = 0;
    if (!DecipherGroupBody(*Manager(), *packet, &plain) || !ReadShortBody(plain, &groupId)) return;
    const BuddyRecord* remover = FindBuddyAt(packet->address);
    if (remover == nullptr || !m_store.Holds(groupId)) return;
    // Only the local machine itself or a member of the group may take the local user out of it.
    if (packet->address != Manager()->m_localAddress && !SpeaksForGroup(groupId, RecordText(packet->macText)))
        return;
    LeaveGroup(groupId, RemovalText(*packet, *remover));
}

void CGroupCommands::LeaveGroup(DWORD groupId, const std::string& departure)
{
    if (Manager() == nullptr) return;
    m_store.RemoveGroup(groupId);
    SaveGroups(TRUE);
    if (GroupTreeView* tree = m_views.GroupTree()) tree->DeleteGroupItem(groupId);

    const GroupPacket left(*Manager(), kCommandGroupMemberLeft, FormatMarkedBody(groupId, departure));
    left.SendToMulticast();
    if (!m_store.HoldsAny()) Manager()->LeaveGroupAddr();

    BuddyRecord* self = FindMemberBuddy(LocalMemberKey());
    if (self == nullptr) return;
    if (GroupWindowView* window = m_views.FindGroupWindow(groupId)) {
        left.SendToMembers(window->GroupMembers());
        window->AddNoticeLine(departure, kGroupSystemLineColour);
        window->RemoveMember(self);
    }
    AddNotice("离开群通知", departure, "", GroupNoticeLifetime());
}

void CGroupCommands::OnGroupMemberLeft(const MsgPacket* packet)
{
    if (packet == nullptr || packet->extensionLevel == 0 || Manager() == nullptr) return;
    std::string plain;
    MarkedBody body;
    if (!DecipherGroupBody(*Manager(), *packet, &plain) || !ReadMarkedBody(plain, PayloadEnd::kAtHash, &body)) return;
    if (!m_store.Holds(body.groupId)) return;
    const std::string memberKey = RecordText(packet->macText);
    if (!m_store.RemoveMembership(body.groupId, memberKey)) return;
    SaveGroups(TRUE);

    BuddyRecord* buddy = FindMemberBuddy(memberKey);
    if (buddy == nullptr) return;
    const std::string departure(body.payload);
    if (GroupTreeView* tree = m_views.GroupTree()) tree->DeleteMemberItem(body.groupId, buddy);
    if (GroupWindowView* window = m_views.FindGroupWindow(body.groupId)) {
        window->RemoveMember(buddy);
        window->AddNoticeLine(departure, kGroupSystemLineColour);
        window->InvalidateCountArea();
    }
    AddNotice("离开群通知", departure, "", GroupNoticeLifetime());
}
