// Invitations, joins, removals and departures.
#include "common/ip_address_text.h"
#include "common/settings.h"
#include "groups/group_commands.h"
#include "groups/group_notice_links.h"
#include "groups/group_packet.h"
#include "groups/group_wire.h"
#include "groups/member_names.h"
#include "net/buddy_list.h"
#include "net/host_display_text.h"
#include "net/message_commands.h"
#include "net/msg_manager.h"
#include "net/packet.h"

#include <arpa/inet.h>
#include <algorithm>
#include <optional>

namespace {

// Removal requests shown until the notices are dropped: one per room and remover, a few in all.
constexpr std::size_t kMaxRemovalRequests = 32;
// Seconds the word that an accepted invitation is gone stays, whatever the room notices' setting.
constexpr int kGoneInvitationLifetime = 10;

// "%s(%s)(%s)": a user's name, host name and member key in a departure text.
std::string UserTriple(const std::string& name, const std::string& host, const std::string& key)
{
    // For example "Ann", "PC1" and "0011" give "Ann(PC1)(0011)".
    return name + "(" + host + ")(" + key + ")";
}

}  // namespace

// Checks the invitation, then either accepts it at once, when this program sent it to itself, or
// queues it and shows a notice whose link leads to AcceptInvitationFromLink.
void CGroupCommands::OnGroupInvite(const MsgPacket* packet)
{
    if (packet == nullptr || Manager() == nullptr || Settings() == nullptr) return;
    std::string plain;
    DWORD groupId = 0;
    GroupRecord record;
    if (!DecipherGroupBody(*Manager(), *packet, &plain) || !ReadShortBody(plain, &groupId)) return;
    // Id 0 is never a group: such an invitation would make a record no command can reach.
    if (groupId == 0 || !ReadAttachedRecord(*packet, &record) || record.id != groupId) return;
    // Only the creator's own invitation, sent by this program, is taken without asking: any local
    // process can send from this machine's address.
    if (packet->address == Own().address && m_store.m_trust.TakeInvitee(groupId, packet->address)) {
        AcceptGroupInvite(record);
        return;
    }
    PendingInvitation invitation{record, RecordText(packet->macText), packet->address, SenderText(*packet), *packet};
    const SourceClass sourceClass = m_engine.classOfSource ? m_engine.classOfSource(*packet) : SourceClass::kStranger;
    // Copied before the move below, since the notice is built from the invitation after the queue
    // has taken it over.
    const PendingInvitation told = invitation;
    const PendingInvitations::Result result = m_invitations.Add(std::move(invitation), sourceClass);
    // Invitations pushed out of the queue lose their notices too; otherwise their links would lead
    // to nothing.
    for (const PendingInvitation& pushedOut : result.pushedOut)
        m_views.RemoveGroupNotice(InvitationNotice(pushedOut));
    if (result.added == PendingInvitations::Added::kToTell) m_views.AddGroupNotice(InvitationNotice(told));
    const SourceDrops dropped = m_invitations.TakeDrops();
    if (!dropped.Empty()) m_views.TellDroppedInvitations(dropped);
}

std::string CGroupCommands::SenderText(const MsgPacket& packet) const
{
    const BuddyRecord* listed = m_engine.hosts.FindByAddress(&packet);
    // The name from the host list is used only if the entry at this address is the same host as
    // the sender. Otherwise, or when that name is empty, the packet's own user name stands in.
    const bool same = listed != nullptr && IsSameHostId(*listed, packet);
    std::string name = same ? RecordText(listed->displayName) : std::string();
    if (name.empty()) name = RecordText(packet.userName);
    // The address is kept in network byte order, and ntohl turns it round for the formatter.
    return name + "(" + RecordText(packet.hostName) + "/" + FormatIpAddress(ntohl(packet.address)) + ")";
}

GroupNotice CGroupCommands::InvitationNotice(const PendingInvitation& invitation)
{
    // The host that sent it, as the LAN shows it: the owner text inside the record is the sender's to
    // choose.
    return {"邀请加入群通知",
            "您被 " + invitation.senderText + " 邀请加入群:" + RecordText(invitation.record.name) +
                ".\r\n您是否同意加入该群?",
            InvitationNoticeLink(invitation.record.id),
            kGroupRequestLifetime,
            invitation.sender,
            GroupIdText(invitation.senderAddress)};
}

void CGroupCommands::AcceptInvitationFromLink(DWORD groupId, const std::string& sender)
{
    // A link followed after the room was joined some other way does nothing.
    if (m_store.Holds(groupId)) return;
    // With no sender in the link, Take is given no address to match and goes by the group id
    // alone.
    const std::optional<PendingInvitation> invitation =
        m_invitations.Take(groupId, sender.empty() ? std::nullopt : std::optional<DWORD>(ReadHexId(sender)));
    if (!invitation) {
        // Its notice outlived it: more invitations came than are kept, or the list was emptied.
        AddNotice("邀请加入群通知", "这个邀请已不在等待之列(收到的邀请太多时会丢弃一些),没有加入群.\r\n请对方重新邀请您.",
                  "", std::max(GroupNoticeLifetime(), kGoneInvitationLifetime));
        return;
    }
    AcceptGroupInvite(invitation->record, invitation->senderText);
    // AcceptGroupInvite can return without storing the room, so the inviter is vouched for only
    // once the room is really held; the membership added there needs the room too.
    if (m_store.Holds(groupId)) VouchAtAcceptance(*invitation);
}

void CGroupCommands::VouchAtAcceptance(const PendingInvitation& invitation)
{
    // The host that invited the user is the room's first member this machine knows, at the address its
    // invitation came from. That is all the user saw: the owner's key is tied here only when the
    // inviter is the owner, since any host may list any key.
    if (invitation.senderAddress == Own().address) return;
    m_store.m_trust.Tie(invitation.senderKey, invitation.senderAddress, KeyTie::kVouched);
    // TRUE, FALSE: added if absent, left untouched if already a member.
    AddGroupMember(invitation.record.id, invitation.senderKey, TRUE, FALSE, invitation.senderAddress);
}

// Stores the room, shows it in the tree, joins the multicast group if need be and announces the
// new member. The inviter's text is empty when this program invited itself, and the owner is then
// named in the notice.
void CGroupCommands::AcceptGroupInvite(GroupRecord record, const std::string& inviter)
{
    if (Manager() == nullptr || Settings() == nullptr) return;
    // Built before the test below because both paths send it: for a room already held, accepting
    // again only repeats the announcement.
    const GroupPacket joined(*Manager(), kCommandGroupMemberJoined, FormatMarkedBody(record.id, ""));
    if (m_store.Holds(record.id)) {
        joined.SendToAnnouncementTargets(*Settings());
        return;
    }
    const GroupRecord& held = m_store.AppendAccepted(record, Settings()->QunMsgOpt, LocalMemberKey());
    const std::string name = RecordText(held.name);
    const std::string invitedBy = inviter.empty() ? NamedMember(RecordText(held.owner)) : inviter;
    if (GroupTreeView* tree = m_views.GroupTree()) tree->InsertGroupItem(name, record.id);
    // Only the first room joins the multicast address; LeaveGroup leaves it again when no room is
    // held. The join comes before the send, so that this machine can receive its own joined
    // notice.
    if (m_store.m_records.size() == 1) Manager()->JoinGroupAddr();
    joined.SendToAnnouncementTargets(*Settings());
    if (Settings()->QunNotice)
        AddNotice("加入群通知", "您已被 " + invitedBy + " 加入群:" + name, GroupNoticeLink(record.id),
                  GroupNoticeLifetime());
    // Saved when the own joined notice comes back through the multicast loop.
    AnnounceGroups();
}

void CGroupCommands::OnGroupMemberJoined(const MsgPacket* packet)
{
    if (packet == nullptr || packet->extensionLevel == 0 || Manager() == nullptr) return;
    std::string plain;
    MarkedBody body;
    if (!DecipherGroupBody(*Manager(), *packet, &plain) || !ReadMarkedBody(plain, PayloadEnd::kWhole, &body)) return;
    const GroupRecord* record = m_store.Find(body.groupId);
    if (record == nullptr) return;
    const std::string memberKey = RecordText(packet->macText);
    // Read before AddGroupMember, which makes the sender a member and would turn the answer round.
    const bool isNew = !m_store.IsMember(body.groupId, memberKey);
    // A joined notice makes a member only of the local machine itself or of a host it invited, and
    // repeats count only from where the member's key is tied.
    if (!isNew) {
        if (!FromMember(body.groupId, *packet)) return;
    } else if (!FromSelf(*packet)) {
        // TakeInvitee uses the expectation up, so one invitation admits one newcomer. The key is
        // then vouched for at the address that was invited, and later packets are measured against
        // that tie.
        if (!m_store.m_trust.TakeInvitee(body.groupId, packet->address)) return;
        m_store.m_trust.Tie(memberKey, packet->address, KeyTie::kVouched);
    }
    AddGroupMember(body.groupId, memberKey, TRUE, TRUE, packet->address);
    SaveGroups(TRUE);
    // Repeats still refresh the views and are saved, but only a newcomer other than the local user
    // is worth a notice.
    if (!isNew || Settings() == nullptr || !Settings()->QunNotice || memberKey == LocalMemberKey()) return;
    const BuddyRecord* buddy = FindBuddyAt(packet->address);
    const std::string displayName = buddy != nullptr ? RecordText(buddy->displayName) : std::string();
    AddNotice("群增加成员通知",
              "用户 " + displayName + "(" + memberKey + ") 加入群:" + RecordText(record->name),
              GroupNoticeLink(body.groupId), GroupNoticeLifetime(), *packet);
}

// Brings the store, the tree and an open window into line for one member. The two flags say what
// may happen: addIfAbsent lets a new membership be made, and refreshIfPresent lets an existing one
// be shown again. With FALSE, TRUE a stranger to the room is passed over and a known member is
// redrawn.
void CGroupCommands::AddGroupMember(DWORD groupId, const std::string& memberKey, BOOL addIfAbsent,
                                    BOOL refreshIfPresent, DWORD /*address*/)
{
    const bool present = m_store.IsMember(groupId, memberKey);
    if ((!addIfAbsent && !present) || (!refreshIfPresent && present)) return;
    // Membership is never recorded for a room this machine does not hold.
    if (!m_store.Holds(groupId)) return;
    if (!present) {
        m_store.AddMembership(groupId, memberKey);
        ShowMemberCount(groupId);
    }
    // A member whose host is not listed is stored and counted without a row; ShowMemberOnline adds
    // the row when the host appears.
    if (BuddyRecord* buddy = FindMemberBuddy(memberKey)) {
        if (GroupTreeView* tree = m_views.GroupTree()) tree->AddMemberItem(groupId, buddy);
        if (GroupWindowView* window = m_views.FindGroupWindow(groupId)) {
            window->AddMember(buddy);
            window->InvalidateCountArea();
        }
    }
    SaveGroups(FALSE);
}

// Runs for a host as it is listed: first its rows in the rooms it already belongs to, then the
// copies it showed before it was listed.
void CGroupCommands::ShowMemberOnline(BuddyRecord* buddy)
{
    if (buddy == nullptr || buddy->extensionLevel == 0) return;
    const std::string memberKey = RecordText(buddy->identity);
    if (m_views.GroupTree() != nullptr) {
        std::vector<DWORD> groupIds;
        // The ids are copied first, so the loop below does not walk m_records while AddGroupMember
        // works on the store and saves it.
        for (const GroupRecord& record : m_store.m_records) groupIds.push_back(record.id);
        for (DWORD groupId : groupIds) AddGroupMember(groupId, memberKey, FALSE, TRUE, buddy->address);
    }
    for (DWORD groupId : m_store.m_trust.TakeUnlistedCopies(memberKey, buddy->address)) {
        // The copies are already taken out, so each is judged once, now that the host list can say
        // where the key belongs. A room left in the meantime, or a key also listed elsewhere,
        // admits nobody.
        if (m_store.Holds(groupId) && m_store.m_trust.SpeaksAs(memberKey, buddy->address, ListedAt(memberKey)))
            Admit(groupId, memberKey, buddy->address);
    }
}

std::string CGroupCommands::OwnDepartureText() const
{
    return UserTriple(OwnMemberName(Settings(), Own()), Own().hostName,
                      LocalMemberKey()) +
           " 离开了此群.";
}

std::string CGroupCommands::RemovalText(const BuddyRecord& remover) const
{
    const std::string self =
        UserTriple(OwnMemberName(Settings(), Own()), Own().hostName, LocalMemberKey());
    return UserTriple(RecordText(remover.displayName), RecordText(remover.hostName), RecordText(remover.identity)) +
           " 请 " + self + " 离开了此群.";
}

// Sorts a request that the local user leave a room into leaving at once, asking the user or doing
// nothing; JudgeRemoval holds the rule.
void CGroupCommands::OnGroupMemberRemoved(const MsgPacket* packet)
{
    if (Manager() == nullptr || packet == nullptr || Settings() == nullptr) return;
    std::string plain;
    DWORD groupId = 0;
    if (!DecipherGroupBody(*Manager(), *packet, &plain) || !ReadShortBody(plain, &groupId)) return;
    const GroupRecord* record = m_store.Find(groupId);
    if (record == nullptr) return;
    const BuddyRecord* remover = FindBuddyAt(packet->address);
    // Any local process can send from this machine's address: only a removal this program sent counts.
    const bool fromSelf = packet->address == Own().address;
    // The expectation is used up only by a packet from the own address, so a removal sent by
    // another host cannot spend it.
    const bool madeHere = fromSelf && m_store.m_trust.TakeOwnRemoval(groupId);
    // JudgeRemoval applies or requests a removal not made here only when the remover is listed, so
    // the cases below may dereference remover. For a removal made here it may be null, and
    // OwnDepartureText does without it.
    switch (JudgeRemoval(madeHere, !fromSelf && FromOwner(*record, *packet), remover != nullptr)) {
    case RemovalVerdict::kApply:
        LeaveGroup(groupId, madeHere ? OwnDepartureText() : RemovalText(*remover));
        break;
    case RemovalVerdict::kRequest:
        RequestRemoval(groupId, *packet, *remover);
        break;
    case RemovalVerdict::kIgnore:
        break;
    }
}

void CGroupCommands::RequestRemoval(DWORD groupId, const MsgPacket& packet, const BuddyRecord& remover)
{
    if (m_removalRequests.size() >= kMaxRemovalRequests) return;
    // emplace fails for a room and address already asked about, so a host that repeats its request
    // gets one notice until ForgetRemovalRequests empties the set.
    if (!m_removalRequests.emplace(groupId, packet.address).second) return;
    const GroupRecord* record = m_store.Find(groupId);
    AddNotice("离开群请求",
              UserTriple(RecordText(remover.displayName), RecordText(remover.hostName),
                         RecordText(packet.macText)) +
                  " 请您离开群:" + RecordText(record->name) + ".\r\n您是否同意离开该群?",
              LeaveRequestLink(groupId), kGroupRequestLifetime, packet);
}

// Gives up the room here first, in the store, the settings and the tree, and only then tells the
// others. The caller supplies the departure text, which goes out in the packet and is shown
// locally as well.
void CGroupCommands::LeaveGroup(DWORD groupId, const std::string& departure)
{
    if (Manager() == nullptr) return;
    m_store.RemoveGroup(groupId);
    SaveGroups(TRUE);
    if (GroupTreeView* tree = m_views.GroupTree()) tree->DeleteGroupItem(groupId);

    const GroupPacket left(*Manager(), kCommandGroupMemberLeft, FormatMarkedBody(groupId, departure));
    left.SendToMulticast();
    // Comes after the multicast send, and only when the last room is gone, since all rooms share
    // the one membership.
    if (!m_store.HoldsAny()) Manager()->LeaveGroupAddr();

    BuddyRecord* self = FindMemberBuddy(LocalMemberKey());
    if (self == nullptr) return;
    if (GroupWindowView* window = m_views.FindGroupWindow(groupId)) {
        // The departure also goes directly to the window's members, and this must come before
        // RemoveMember changes that window.
        left.SendToMembers(window->GroupMembers());
        window->AddNoticeLine(departure, kGroupSystemLineColour);
        window->RemoveMember(self);
    }
    AddNotice("离开群通知", departure, "", GroupNoticeLifetime());
}

// Takes a departing member out of the room. The sender must already speak for a member, so a host
// cannot announce that someone else has left.
void CGroupCommands::OnGroupMemberLeft(const MsgPacket* packet)
{
    if (packet == nullptr || packet->extensionLevel == 0 || Manager() == nullptr) return;
    std::string plain;
    MarkedBody body;
    if (!DecipherGroupBody(*Manager(), *packet, &plain) || !ReadMarkedBody(plain, PayloadEnd::kAtHash, &body)) return;
    if (!m_store.Holds(body.groupId) || !FromMember(body.groupId, *packet)) return;
    const std::string memberKey = RecordText(packet->macText);
    // LeaveGroup sends its departure by multicast and, with a window open, to each member too; a
    // second copy finds no membership left and stops here.
    if (!m_store.RemoveMembership(body.groupId, memberKey)) return;
    ShowMemberCount(body.groupId);
    SaveGroups(TRUE);

    BuddyRecord* buddy = FindMemberBuddy(memberKey);
    // The membership is already gone and saved by now; only the rows and notices need the host's
    // entry.
    if (buddy == nullptr) return;
    const std::string departure(body.payload);
    if (GroupTreeView* tree = m_views.GroupTree()) tree->DeleteMemberItem(body.groupId, buddy);
    if (GroupWindowView* window = m_views.FindGroupWindow(body.groupId)) {
        window->RemoveMember(buddy);
        window->AddNoticeLine(departure, kGroupSystemLineColour);
        window->InvalidateCountArea();
    }
    AddNotice("离开群通知", departure, "", GroupNoticeLifetime(), *packet);
}
