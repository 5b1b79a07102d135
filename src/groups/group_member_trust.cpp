/*
 * Keeps the run's memory of which address may speak for which member key, and judges received
 * records and removals from it. The Expect methods note what this machine has set going, and the
 * matching Take methods use each note up once. Tie, SpeaksAs and TiedAt work on one map from key
 * to address. The Judge functions hold no state: their callers work out who sent the packet and
 * pass the answers in.
 */
#include "groups/group_member_trust.h"

#include <algorithm>
#include <cstring>

void GroupMemberTrust::ExpectInvitee(DWORD groupId, DWORD address)
{
    const std::pair<DWORD, DWORD> invitee{groupId, address};
    if (std::find(m_invitees.begin(), m_invitees.end(), invitee) == m_invitees.end()) m_invitees.push_back(invitee);
}

bool GroupMemberTrust::TakeInvitee(DWORD groupId, DWORD address)
{
    const auto found = std::find(m_invitees.begin(), m_invitees.end(), std::pair<DWORD, DWORD>{groupId, address});
    if (found == m_invitees.end()) return false;
    m_invitees.erase(found);
    return true;
}

void GroupMemberTrust::ExpectOwnRemoval(DWORD groupId)
{
    if (std::find(m_ownRemovals.begin(), m_ownRemovals.end(), groupId) == m_ownRemovals.end())
        m_ownRemovals.push_back(groupId);
}

bool GroupMemberTrust::TakeOwnRemoval(DWORD groupId)
{
    const auto found = std::find(m_ownRemovals.begin(), m_ownRemovals.end(), groupId);
    if (found == m_ownRemovals.end()) return false;
    m_ownRemovals.erase(found);
    return true;
}

namespace {

// Copies from hosts not yet listed: enough for the rooms and members of a LAN's start-up exchange.
constexpr std::size_t kMaxUnlistedCopies = 64;

}  // namespace

void GroupMemberTrust::NoteUnlistedCopy(DWORD groupId, const std::string& memberKey, DWORD address)
{
    const UnlistedCopy copy{groupId, memberKey, address};
    if (memberKey.empty() ||
        std::find(m_unlistedCopies.begin(), m_unlistedCopies.end(), copy) != m_unlistedCopies.end())
        return;
    // At 64 entries the oldest copy makes way for the new one, so a flood of unlisted hosts cannot
    // grow the list.
    if (m_unlistedCopies.size() >= kMaxUnlistedCopies) m_unlistedCopies.erase(m_unlistedCopies.begin());
    m_unlistedCopies.push_back(copy);
}

std::vector<DWORD> GroupMemberTrust::TakeUnlistedCopies(const std::string& memberKey, DWORD address)
{
    std::vector<DWORD> groupIds;
    // The predicate collects the room ids while it marks entries for erasing, so a copy is handed
    // out once at most.
    std::erase_if(m_unlistedCopies, [&](const UnlistedCopy& copy) {
        if (copy.memberKey != memberKey || copy.address != address) return false;
        groupIds.push_back(copy.groupId);
        return true;
    });
    return groupIds;
}

void GroupMemberTrust::Tie(const std::string& memberKey, DWORD address, KeyTie how)
{
    if (memberKey.empty()) return;
    // emplace leaves an existing tie alone. A key shown at A and then vouched for at B moves to B
    // on the next line; one vouched for at A stays at A whatever comes later.
    const auto [tied, added] = m_tiedAt.emplace(memberKey, Tied{address, how});
    if (!added && tied->second.how == KeyTie::kShown) tied->second = Tied{address, how};
}

DWORD OnlyListedAddress(const std::vector<DWORD>& listedAt)
{
    if (listedAt.empty()) return 0;
    // Repeated entries of one address count as one: A, A gives A, while A, B gives 0.
    const bool one = std::all_of(listedAt.begin(), listedAt.end(), [&](DWORD at) { return at == listedAt.front(); });
    return one ? listedAt.front() : 0;
}

bool GroupMemberTrust::TiedAt(const std::string& memberKey, DWORD address, const std::vector<DWORD>& listedAt) const
{
    const auto tied = m_tiedAt.find(memberKey);
    if (memberKey.empty() || tied == m_tiedAt.end() || tied->second.address != address) return false;
    // A vouched tie ignores the host list; a shown one fails as soon as another address lists the
    // key, but holds when no host lists it.
    if (tied->second.how == KeyTie::kVouched) return true;
    return std::all_of(listedAt.begin(), listedAt.end(), [&](DWORD at) { return at == address; });
}

bool GroupMemberTrust::SpeaksAs(const std::string& memberKey, DWORD address, const std::vector<DWORD>& listedAt) const
{
    if (memberKey.empty()) return false;
    const auto tied = m_tiedAt.find(memberKey);
    if (tied != m_tiedAt.end()) {
        if (tied->second.how == KeyTie::kVouched) return tied->second.address == address;
        // A shown tie lasts while its host lists the key; once it is gone the key may be shown anew.
        const bool stillListed = std::find(listedAt.begin(), listedAt.end(), tied->second.address) != listedAt.end();
        if (stillListed) return TiedAt(memberKey, address, listedAt);
    }
    // The check against 0 matters: OnlyListedAddress returns 0 for a key listed nowhere or at
    // several addresses, and a packet with address 0 would otherwise match that.
    return address != 0 && OnlyListedAddress(listedAt) == address;
}

bool GroupMemberTrust::VouchedAt(const std::string& memberKey, DWORD address) const
{
    const auto tied = m_tiedAt.find(memberKey);
    return tied != m_tiedAt.end() && tied->second.how == KeyTie::kVouched && tied->second.address == address;
}

bool GroupMemberTrust::Vouched(const std::string& memberKey) const
{
    const auto tied = m_tiedAt.find(memberKey);
    return tied != m_tiedAt.end() && tied->second.how == KeyTie::kVouched;
}

std::string OwnerMemberKey(const GroupRecord& record)
{
    std::string owner = RecordText(record.owner);
    const std::size_t open = owner.find('(');
    // For "Ann(0011)" the nickname is "Ann"; erasing it leaves "(0011)", and dropping the
    // parentheses gives "0011".
    if (open == std::string::npos) return owner;
    const std::string nickname = owner.substr(0, open);
    // An empty nickname has to be skipped: find would match it at the same place for ever, and the
    // loop would never end.
    if (!nickname.empty()) {
        for (std::size_t at = owner.find(nickname); at != std::string::npos; at = owner.find(nickname, at))
            owner.erase(at, nickname.size());
    }
    std::erase_if(owner, [](char c) { return c == '(' || c == ')'; });
    return owner;
}

bool IsCopyOfRoom(const GroupRecord& local, const GroupRecord& copy)
{
    return local.id == copy.id && RecordText(local.owner) == RecordText(copy.owner) &&
           std::memcmp(&local.created, &copy.created, sizeof local.created) == 0;
}

RecordCopyVerdict JudgeRecordCopy(const GroupRecord& local, const GroupRecord& copy, bool fromOwner, bool fromMember,
                                  bool fromUnvouchedOwnerKey)
{
    const bool newer = local.modified < copy.modified;
    // The owner edits the name, texts and passwords; who owns the room never changes.
    const bool sameOwner = RecordText(local.owner) == RecordText(copy.owner);
    // Asked before the membership test below, which would otherwise drop a newer copy whose sender
    // is not yet a known member.
    if (newer && sameOwner && !fromOwner && fromUnvouchedOwnerKey) return RecordCopyVerdict::kRequest;
    if (!fromOwner && !fromMember) return RecordCopyVerdict::kIgnore;
    if (local.modified > copy.modified) return RecordCopyVerdict::kAnswerWithOurs;
    // What gets here is equal or newer. With ours modified at 5, a copy at 5 is ignored and one at
    // 7 is taken, provided the owner sent it and the owner field is unchanged.
    if (!newer || !fromOwner || !sameOwner) return RecordCopyVerdict::kIgnore;
    return RecordCopyVerdict::kTake;
}

RemovalVerdict JudgeRemoval(bool madeHere, bool fromOwner, bool removerListed)
{
    // Tested first, so the program's own removal works even while the host list does not show this
    // machine.
    if (madeHere) return RemovalVerdict::kApply;
    if (!removerListed) return RemovalVerdict::kIgnore;
    return fromOwner ? RemovalVerdict::kApply : RemovalVerdict::kRequest;
}
