#pragma once
// Who may speak for a group room. Any host can put any member key into a packet header, so a key
// counts only from the address it is tied to; a host becomes a member only through an invitation
// this machine sent or by showing a copy of the room's record; the room's record and the local
// user's membership change only at the word of an owner whose key was vouched for.
#include "groups/group_record.h"
#include "platform/win_types.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

// How a key came to be tied to an address.
enum class KeyTie {
    // The host showed a copy of the room from the only address the host list shows the key at;
    // another host announcing the key voids it until the key is vouched for.
    kShown,
    // The invitation the user accepted, a host this machine invited, or the user's own yes.
    kVouched,
};

class GroupMemberTrust {
public:
    // This machine invited the host at the address (its own address too): its joined notice for
    // the room makes it a member, and an invitation from the own address is taken without asking.
    void ExpectInvitee(DWORD groupId, DWORD address);
    // True once for an expected invitee, which is then no longer expected.
    bool TakeInvitee(DWORD groupId, DWORD address);
    // This machine sent the local user its own removal from the room (an administrator leaving).
    void ExpectOwnRemoval(DWORD groupId);
    bool TakeOwnRemoval(DWORD groupId);

    // Ties the key to the address for the run: any tie replaces a shown one, and the first vouched
    // tie holds (callers tie as shown only where SpeaksAs let the packet speak).
    void Tie(const std::string& memberKey, DWORD address, KeyTie how);
    // Whether a packet from the address may speak as the key: from its vouched address; from its
    // shown address while no other host lists the key; untied (or shown by a host that no longer
    // lists it), from the one address the host list shows it at. A key listed at two addresses
    // speaks from neither until it is vouched for.
    bool SpeaksAs(const std::string& memberKey, DWORD address, const std::vector<DWORD>& listedAt) const;
    // SpeaksAs, but only through a tie: what a member's message and departure need.
    bool TiedAt(const std::string& memberKey, DWORD address, const std::vector<DWORD>& listedAt) const;
    // A copy of a room shown in the key from an address the host list did not show yet (its entry
    // may come later than its answer to this machine's announcement): kept, a few in all, until the
    // host is listed, when it counts as shown.
    void NoteUnlistedCopy(DWORD groupId, const std::string& memberKey, DWORD address);
    // The rooms whose copies the key showed from the address before it was listed, taken out.
    std::vector<DWORD> TakeUnlistedCopies(const std::string& memberKey, DWORD address);

    // Vouched for at the address, or at any address.
    bool VouchedAt(const std::string& memberKey, DWORD address) const;
    bool Vouched(const std::string& memberKey) const;

private:
    struct Tied {
        DWORD address;
        KeyTie how;
    };
    std::vector<std::pair<DWORD, DWORD>> m_invitees;  // group id, address
    std::vector<DWORD> m_ownRemovals;                 // group ids
    struct UnlistedCopy {
        DWORD groupId;
        std::string memberKey;
        DWORD address;
        bool operator==(const UnlistedCopy&) const = default;
    };
    std::vector<UnlistedCopy> m_unlistedCopies;  // oldest first
    std::map<std::string, Tied> m_tiedAt;
};

// The one address the key is listed at, or 0 when it is listed at none or at several.
DWORD OnlyListedAddress(const std::vector<DWORD>& listedAt);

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
    kRequest,         // a newer copy under an owner key nobody vouched for: the user is asked
};
RecordCopyVerdict JudgeRecordCopy(const GroupRecord& local, const GroupRecord& copy, bool fromOwner,
                                  bool fromMember, bool fromUnvouchedOwnerKey);

// What a removal of the local user from a room does.
enum class RemovalVerdict {
    kApply,    // sent by this program itself, or by the room's owner
    kRequest,  // from another host, or from this machine but not by this program: the user is asked
    kIgnore,   // from a host the host list does not show, whoever it claims to be
};
RemovalVerdict JudgeRemoval(bool madeHere, bool fromOwner, bool removerListed);
