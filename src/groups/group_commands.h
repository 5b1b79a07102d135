#pragma once
// The rules of the group commands that arrive from peers: invitations, joins, removals, departures,
// group messages, record copies and the exchange of group lists, and the announcement of the local
// groups. They change the group store, send the answers and tell the views through GroupViewsPort.
// The buddy panel owns one; the application shell registers it as the engine's group handler.
#include "groups/group_engine_context.h"
#include "groups/group_record.h"
#include "groups/group_store.h"
#include "groups/group_views_port.h"
#include "groups/pending_invitations.h"
#include "net/engine_handlers.h"
#include "platform/win_types.h"

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CMsgManager;
class CSettings;
struct BuddyRecord;
struct MsgPacket;

// The colour of system lines in group windows.
inline constexpr COLORREF kGroupSystemLineColour = 0x00DE5921;  // RGB(33, 89, 222)
// Invitations and requests wait a day for the user (notice lifetimes are in seconds).
inline constexpr int kGroupRequestLifetime = 86400;

class CGroupCommands final : public GroupHandler {
public:
    CGroupCommands(const GroupEngineContext& engine, GroupStore& store, GroupViewsPort& views);

    // 0xc5: an invitation waits for the user's consent; the creator's own is taken at once.
    void OnGroupInvite(const MsgPacket* packet) override;
    // The local user becomes a member (or, for a group held already, only says so again); its notice
    // names the inviter given (the owner of the record when none is).
    void AcceptGroupInvite(GroupRecord record, const std::string& inviter = {});
    // The "#ADDQUNID:" link of an invitation notice: the pending invitation of the group from the
    // sender the notice names ("%08x", or without one the first) is accepted and leaves the list, its
    // sender becoming a member; nothing when the group is held, and a notice that it is gone when it
    // does not wait.
    void AcceptInvitationFromLink(DWORD groupId, const std::string& sender = {});
    // The notice popup dropped all its notices.
    void ClearPendingInvitations() { m_invitations.Clear(); }
    const std::vector<PendingInvitation>& WaitingInvitations() const { return m_invitations.Waiting(); }
    // The notice popup dropped the removal requests with its other notices.
    void ForgetRemovalRequests() { m_removalRequests.clear(); }
    // The "#TAKEQUNINFO:" link of a record change under an owner key nobody vouched for: the user
    // vouches for the key at the sender's address and the change is taken while it is still newer.
    void TakeRecordChangeFromLink(DWORD groupId, DWORD senderAddress);
    // The notice popup dropped the record change requests with its other notices.
    void ForgetRecordChangeRequests() { m_recordRequests.clear(); }
    // The rooms the rules keep (the application's, or a panel's own without an application).
    const GroupStore& Store() const { return m_store; }

    // The local user is out of the group: the record and its memberships go (saved), so does its tree
    // row; the departure text goes to the multicast group and, when the group's window is open and the
    // local user is in the host list, to the window's members and into the window, and becomes a
    // notice. The multicast group is left with the last group.
    void LeaveGroup(DWORD groupId, const std::string& departure);
    // "%s(%s)(%s) 离开了此群." with the local nickname, host name and member key.
    std::string OwnDepartureText() const;

    // 0xc6, 0xc7, 0xc8.
    void OnGroupMemberJoined(const MsgPacket* packet) override;
    void OnGroupMemberRemoved(const MsgPacket* packet) override;
    void OnGroupMemberLeft(const MsgPacket* packet) override;
    // The one operation that creates memberships; with the flags of each caller (absent: add it;
    // present: refresh the views). The address is not used.
    void AddGroupMember(DWORD groupId, const std::string& memberKey, BOOL addIfAbsent, BOOL refreshIfPresent,
                        DWORD address);

    // 0x23, 0xc9, 0xca (query) and 0xcb.
    void OnGroupMessage(const MsgPacket* packet) override;
    void OnGroupInfo(const MsgPacket* packet) override;
    void OnGroupListSync(const MsgPacket* packet, BOOL query) override;
    // Parks the records another machine keeps, sends every other record and the list of groups.
    void AnnounceGroups();
    // A buddy of this program's kind is shown after its entry or an update: where it is a member, the
    // group views show it online (while the group tree exists); copies of rooms it showed before it
    // was listed count now.
    void ShowMemberOnline(BuddyRecord* buddy);

private:
    CMsgManager* Manager() const;
    const CSettings* Settings() const;
    // This program's names, address and member key as the engine holds them now.
    LocalIdentity Own() const;
    std::string LocalMemberKey() const;
    // The room's window takes the member count the store now holds.
    void ShowMemberCount(DWORD groupId);
    // An owner or last modifier as "name(key)", named as the program knows the key.
    std::string NamedMember(std::string_view text) const;
    void SaveGroups(BOOL inXmlMode);
    // Host-list searches in the order of its first index.
    BuddyRecord* FindBuddyAt(DWORD address) const;
    BuddyRecord* FindMemberBuddy(const std::string& memberKey) const;
    std::vector<BuddyRecord*> AllMemberBuddies(const std::string& memberKey) const;
    void AddNotice(const std::string& title, const std::string& text, const std::string& link, int lifetime,
                   const HostId& source = {});
    int GroupNoticeLifetime() const;
    // The departure text of the owner's removal of the local user, as this machine writes it.
    std::string RemovalText(const BuddyRecord& remover) const;
    // Whether the packet speaks with its member key: from the local machine itself, or from where
    // the key is trusted (GroupMemberTrust); a member and the owner need their key tied there.
    bool FromSelf(const MsgPacket& packet) const;
    std::vector<DWORD> ListedAt(const std::string& memberKey) const;
    bool SpeaksAsItsKey(const MsgPacket& packet) const;
    bool FromMember(DWORD groupId, const MsgPacket& packet) const;
    bool FromOwner(const GroupRecord& record, const MsgPacket& packet) const;
    // A member through a copy of the record, its key tied to the sender's address as shown.
    void Admit(DWORD groupId, const std::string& memberKey, DWORD address);
    // The user took the room from an invitation: the inviter's key is vouched for at the address the
    // invitation came from, and becomes a member.
    void VouchAtAcceptance(const PendingInvitation& invitation);
    // The sender of a datagram as the LAN shows it: "name(host/address)", with the listed host's
    // display name where the host list has it.
    std::string SenderText(const MsgPacket& packet) const;
    // A newer copy of the room replaces the held one, in the views too.
    void TakeNewerRecord(GroupRecord& local, const GroupRecord& received);
    // A newer record under an owner key nobody vouched for: a notice the user may follow to take it,
    // once per room and sender until the notices are dropped.
    void RequestRecordChange(const GroupRecord& received, const MsgPacket& packet, const BuddyRecord& sender);
    // The notice of a waiting invitation: its extra text names the sender, so that it is told from
    // every other notice and agreeing accepts that one.
    static GroupNotice InvitationNotice(const PendingInvitation& invitation);
    // A removal by someone who may not remove: a notice the user may follow to leave, once per room
    // and remover until the notices are dropped.
    void RequestRemoval(DWORD groupId, const MsgPacket& packet, const BuddyRecord& remover);

    GroupEngineContext m_engine;
    GroupStore& m_store;
    GroupViewsPort& m_views;
    PendingInvitations m_invitations;
    std::set<std::pair<DWORD, DWORD>> m_removalRequests;  // group id, remover's address
    struct RecordChangeRequest {
        GroupRecord record;
        std::string senderKey;
        DWORD senderAddress = 0;
    };
    std::vector<RecordChangeRequest> m_recordRequests;
};
