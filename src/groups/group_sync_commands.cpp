// Group messages, record copies, the exchange of group lists and the announcement.
#include "common/settings.h"
#include "groups/group_commands.h"
#include "groups/group_notice_links.h"
#include "groups/group_packet.h"
#include "groups/group_wire.h"
#include "net/message_commands.h"
#include "net/msg_manager.h"
#include "net/packet.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Record changes waiting for the user: one per room and sender, a few in all.
constexpr std::size_t kMaxRecordChangeRequests = 32;

// The received packet with its body replaced by the message text alone.
std::unique_ptr<MsgPacket> MessagePacket(const MsgPacket& received, std::string_view text)
{
    auto message = std::make_unique<MsgPacket>(received);
    const std::size_t length = std::min(text.size(), sizeof message->data - 1);
    std::memset(message->data, 0, sizeof message->data);
    std::memcpy(message->data, text.data(), length);
    message->bodyLength = static_cast<LONG>(length);
    message->extensionLength = 0;
    message->dataExtent = kMaxPacketSize;
    return message;
}

}  // namespace

void CGroupCommands::OnGroupMessage(const MsgPacket* packet)
{
    if (packet == nullptr || packet->extensionLevel == 0 || Manager() == nullptr || Settings() == nullptr) return;
    std::string plain;
    MarkedBody body;
    if (!DecipherGroupBody(*Manager(), *packet, &plain) || !ReadMarkedBody(plain, PayloadEnd::kWhole, &body)) return;
    const GroupRecord* held = m_store.Find(body.groupId);
    if (held == nullptr) return;
    const GroupRecord record = *held;
    const auto mode = static_cast<GroupMessageMode>(record.messageMode);
    // A message makes nobody a member, and only a member speaking from its tied address is shown:
    // anyone can write any member key into a header.
    if (mode == GroupMessageMode::kBlockAll || !FromMember(body.groupId, *packet)) return;

    const std::unique_ptr<MsgPacket> message = MessagePacket(*packet, body.payload);
    GroupWindowView* window = m_views.OpenGroupWindow(record, GroupShowMode::kHidden, GroupCreateMode::kNone);
    if (window == nullptr) return;
    if (!window->IsInitialized()) window->Attach(m_engine.chatContext());
    window->SetRecvPacket(message.get());
    // A message that only waits in the queue pops up its content when no tray would show it waiting.
    const bool popsUp = mode == GroupMessageMode::kNoticeContent ||
                        (mode == GroupMessageMode::kShowAndNotify && !m_views.TrayShowsWaiting());
    const BOOL quiet = popsUp && !window->IsWindowVisible();
    if (!window->ShowRecvMessage(message.get(), quiet)) return;
    if (Settings()->NOQUNBEEP_STR != 0) m_views.PlayGroupSound();

    const BOOL visible = window->IsWindowVisible();
    const bool knownMode = record.messageMode >= 0 && record.messageMode <= 3;
    if (mode == GroupMessageMode::kPopUp || (visible && knownMode)) {
        window->ShowAndActivate(0);
        window->RepaintWebColumn();
    } else if (mode == GroupMessageMode::kShowAndNotify || mode == GroupMessageMode::kNoticeContent) {
        // The hidden window waits in the unread queue, which lets it go when the user opens it or
        // leaves the room.
        m_views.QueueGroupWindow(window);
    } else if (mode == GroupMessageMode::kCountOnly) {
        GroupTreeView* tree = m_views.GroupTree();
        GroupRecord* stored = m_store.Find(body.groupId);
        if (tree != nullptr && stored != nullptr) {
            ++stored->unreadCount;
            tree->UpdateGroupItemText(body.groupId);
        }
    }
}

void CGroupCommands::OnGroupInfo(const MsgPacket* packet)
{
    if (packet == nullptr || Manager() == nullptr || Settings() == nullptr || packet->extensionLevel == 0) return;
    std::string plain;
    MarkedBody body;
    if (!DecipherGroupBody(*Manager(), *packet, &plain) || !ReadMarkedBody(plain, PayloadEnd::kWhole, &body)) return;
    GroupRecord received;
    if (!ReadAttachedRecord(*packet, &received) || received.id != body.groupId) return;
    GroupRecord* local = m_store.Find(body.groupId);
    if (local == nullptr) return;
    const std::string memberKey = RecordText(packet->macText);
    bool fromMember = FromMember(body.groupId, *packet);
    // A copy of the room as its members were given it shows a member (again, after a restart).
    if (!fromMember && IsCopyOfRoom(*local, received)) {
        if (SpeaksAsItsKey(*packet)) {
            Admit(body.groupId, memberKey, packet->address);
            fromMember = true;
        } else if (ListedAt(memberKey).empty()) {
            m_store.m_trust.NoteUnlistedCopy(body.groupId, memberKey, packet->address);
        }
    }
    const bool fromOwner = FromOwner(*local, *packet);
    const bool unvouchedOwnerKey = memberKey == OwnerMemberKey(*local) && !m_store.m_trust.Vouched(memberKey);
    switch (JudgeRecordCopy(*local, received, fromOwner, fromMember, unvouchedOwnerKey)) {
    case RecordCopyVerdict::kIgnore:
        return;
    case RecordCopyVerdict::kAnswerWithOurs:
        GroupPacket(*Manager(), kCommandGroupInfo, FormatMarkedBody(local->id, ""), local)
            .SendToAnnouncementTargets(*Settings());
        return;
    case RecordCopyVerdict::kRequest:
        if (const BuddyRecord* sender = FindBuddyAt(packet->address)) RequestRecordChange(received, *packet, *sender);
        return;
    case RecordCopyVerdict::kTake:
        break;
    }
    TakeNewerRecord(*local, received);
}

void CGroupCommands::TakeNewerRecord(GroupRecord& local, const GroupRecord& received)
{
    GroupStore::TakeNewerCopy(local, received);
    if (GroupWindowView* window = m_views.FindGroupWindow(local.id)) {
        window->SetGroupRecord(local);
        window->InvalidateCountArea();
        window->SetTitle(GroupWindowTitle(local));
        if (GroupTreeView* tree = m_views.GroupTree()) tree->UpdateGroupItemText(local.id);
    }
    SaveGroups(TRUE);
}

void CGroupCommands::RequestRecordChange(const GroupRecord& received, const MsgPacket& packet,
                                         const BuddyRecord& sender)
{
    const auto same = [&](const RecordChangeRequest& waiting) {
        return waiting.record.id == received.id && waiting.senderAddress == packet.address;
    };
    // The user agrees to the change the notice tells: a sender's later ones wait for the answer.
    if (std::any_of(m_recordRequests.begin(), m_recordRequests.end(), same) ||
        m_recordRequests.size() >= kMaxRecordChangeRequests)
        return;
    m_recordRequests.push_back({received, RecordText(packet.macText), packet.address});
    const GroupRecord* held = m_store.Find(received.id);
    AddNotice("群资料修改请求",
              RecordText(sender.displayName) + "(" + RecordText(sender.hostName) + ")(" +
                  RecordText(packet.macText) + ") 修改了群:" + RecordText(held->name) +
                  " 的资料, 新群名:" + RecordText(received.name) + ".\r\n此群主尚未确认, 您是否同意采用?",
              RecordChangeRequestLink(received.id, packet.address), kGroupRequestLifetime, packet);
}

void CGroupCommands::TakeRecordChangeFromLink(DWORD groupId, DWORD senderAddress)
{
    const auto same = [&](const RecordChangeRequest& waiting) {
        return waiting.record.id == groupId && waiting.senderAddress == senderAddress;
    };
    const auto waiting = std::find_if(m_recordRequests.begin(), m_recordRequests.end(), same);
    if (waiting == m_recordRequests.end()) return;
    const RecordChangeRequest request = *waiting;
    m_recordRequests.erase(waiting);
    GroupRecord* local = m_store.Find(groupId);
    if (local == nullptr || request.senderKey != OwnerMemberKey(*local)) return;
    m_store.m_trust.Tie(request.senderKey, senderAddress, KeyTie::kVouched);
    if (m_store.m_trust.VouchedAt(request.senderKey, senderAddress) &&
        JudgeRecordCopy(*local, request.record, true, true, false) == RecordCopyVerdict::kTake)
        TakeNewerRecord(*local, request.record);
}

void CGroupCommands::OnGroupListSync(const MsgPacket* packet, BOOL query)
{
    if (packet == nullptr || Manager() == nullptr || Settings() == nullptr || packet->extensionLevel == 0) return;
    std::string plain;
    std::vector<DWORD> peerGroups;
    if (!DecipherGroupBody(*Manager(), *packet, &plain) || !ReadIdList(plain, &peerGroups)) return;
    const std::string memberKey = RecordText(packet->macText);

    if (query) {
        // Only the rooms the asker is a member of are named to it.
        GroupIdList answer;
        bool named = false;
        for (std::size_t i = 0; i < m_store.m_records.size(); ++i) {
            const GroupRecord& record = m_store.m_records[i];
            if (!FromMember(record.id, *packet)) continue;
            GroupPacket(*Manager(), kCommandGroupInfo, FormatMarkedBody(record.id, ""), &record)
                .SendToAnnouncementTargets(*Settings());
            named = answer.Append(record.id) || named;
        }
        if (named)
            GroupPacket(*Manager(), kCommandGroupListAnswer, answer.Text()).SendToHost(packet->address, packet->port);
    }

    // A list makes nobody a member; a member that no longer lists a room has left it.
    for (std::size_t i = 0; i < m_store.m_records.size(); ++i) {
        const DWORD groupId = m_store.m_records[i].id;
        if (!FromMember(groupId, *packet) ||
            std::find(peerGroups.begin(), peerGroups.end(), groupId) != peerGroups.end())
            continue;
        // The peer no longer lists the group: it left, without a notice.
        m_store.RemoveMembership(groupId, memberKey);
        ShowMemberCount(groupId);
        SaveGroups(TRUE);
        for (BuddyRecord* buddy : AllMemberBuddies(memberKey)) {
            if (GroupTreeView* tree = m_views.GroupTree()) tree->DeleteMemberItem(groupId, buddy);
            if (GroupWindowView* window = m_views.FindGroupWindow(groupId)) window->RemoveMember(buddy);
        }
    }
}

void CGroupCommands::AnnounceGroups()
{
    if (Manager() == nullptr || Settings() == nullptr || !m_store.HoldsAny()) return;
    m_store.ParkForeignRecords(LocalMemberKey());
    GroupIdList list;
    for (std::size_t i = m_store.m_records.size(); i-- > 0;) {
        const GroupRecord& record = m_store.m_records[i];
        GroupPacket(*Manager(), kCommandGroupInfo, FormatMarkedBody(record.id, ""), &record)
            .SendToAnnouncementTargets(*Settings());
        list.Append(record.id);
    }
    // Sent also when every record was parked: receivers ignore a list without groups.
    GroupPacket(*Manager(), kCommandGroupListQuery, list.Text()).SendToLimitedBroadcast();
}
