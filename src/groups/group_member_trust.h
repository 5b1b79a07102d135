#pragma once
// Who may speak for a group room. Any host can put any member key into a packet header, so a key
// counts only from the address it was first trusted at; a host becomes a member only through an
// invitation this machine sent or by showing a copy of the room's record; the room's record and
// the local user's membership change only at the owner's word.
#include "groups/group_record.h"
#include "platform/win_types.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

class GroupMemberTrust {
public:
    // This machine invited the host at the address: its joined notice for the room makes it a member.
    void ExpectInvitee(DWORD groupId, DWORD address);
    // True once for an expected invitee, which is then no longer expected.
    bool TakeInvitee(DWORD groupId, DWORD address);

    // Ties the key to the address it was trusted at; the first tie holds for the run.
    void Tie(const std::string& memberKey, DWORD address);
    // Whether a packet from the address may speak as the key: from the address it is tied to, or,
    // while it is untied, from an address where the host list shows the key (a host that announced
    // itself with it).
    bool SpeaksAs(const std::string& memberKey, DWORD address, const std::vector<DWORD>& listedAt) const;

private:
    std::vector<std::pair<DWORD, DWORD>> m_invitees;  // group id, address
    std::map<std::string, DWORD> m_tiedAt;
};

// The owner's member key in a record's owner field (nickname + "(" + key + ")"): every occurrence of
// the text before the first "(" and every parenthesis taken out; a field without "(" is the key.
std::string OwnerMemberKey(const GroupRecord& record);

// A copy shows that its sender holds the room: the same id, owner and creation time as the local
// record, which only the room's members were given.
bool IsCopyOfRoom(const GroupRecord& local, const GroupRecord& copy);

// What a received copy of a held room's record does.
enum class RecordCopyVerdict {
    kIgnore,          // from neither the owner nor a member, equal, or a change nobody may make
    kAnswerWithOurs,  // a member holds an older copy: it is sent ours
    kTake,            // the owner's newer copy replaces ours
};
RecordCopyVerdict JudgeRecordCopy(const GroupRecord& local, const GroupRecord& copy, bool fromOwner,
                                  bool fromMember);

// What a removal of the local user from a room does.
enum class RemovalVerdict {
    kApply,    // from this machine itself or from the room's owner
    kRequest,  // from another host: a request the user may follow
    kIgnore,   // from a host the host list does not show, whoever it claims to be
};
RemovalVerdict JudgeRemoval(bool fromSelf, bool fromOwner, bool removerListed);
