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

void GroupMemberTrust::Tie(const std::string& memberKey, DWORD address)
{
    if (!memberKey.empty()) m_tiedAt.emplace(memberKey, address);
}

bool GroupMemberTrust::SpeaksAs(const std::string& memberKey, DWORD address, const std::vector<DWORD>& listedAt) const
{
    if (memberKey.empty()) return false;
    const auto tied = m_tiedAt.find(memberKey);
    if (tied != m_tiedAt.end()) return tied->second == address;
    return std::find(listedAt.begin(), listedAt.end(), address) != listedAt.end();
}

std::string OwnerMemberKey(const GroupRecord& record)
{
    std::string owner = RecordText(record.owner);
    const std::size_t open = owner.find('(');
    if (open == std::string::npos) return owner;
    const std::string nickname = owner.substr(0, open);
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

RecordCopyVerdict JudgeRecordCopy(const GroupRecord& local, const GroupRecord& copy, bool fromOwner, bool fromMember)
{
    if (!fromOwner && !fromMember) return RecordCopyVerdict::kIgnore;
    if (local.modified > copy.modified) return RecordCopyVerdict::kAnswerWithOurs;
    if (!(local.modified < copy.modified)) return RecordCopyVerdict::kIgnore;
    // The owner edits the name, texts and passwords; who owns the room never changes.
    if (!fromOwner || RecordText(local.owner) != RecordText(copy.owner)) return RecordCopyVerdict::kIgnore;
    return RecordCopyVerdict::kTake;
}

RemovalVerdict JudgeRemoval(bool fromSelf, bool fromOwner, bool removerListed)
{
    if (!removerListed) return RemovalVerdict::kIgnore;
    return fromSelf || fromOwner ? RemovalVerdict::kApply : RemovalVerdict::kRequest;
}
