/*
 * Changes the group list and the membership of buddies in step. Membership is held twice, as
 * memo-group entries keyed by identity, which also cover buddies that are not listed, and as the
 * localGroup field of listed buddies, so filing and moving write both. Deleting and merging first
 * send the members elsewhere through MoveMembers and then drop the records through
 * RemoveGroupsFromEnd, so no member is left under a group that is gone. Positions are indexes into
 * MemberGroups and go stale once a record is removed. Saving the settings is left to the caller.
 */
#include "mainwnd/buddy_group_editor.h"

#include "common/buddy_groups.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "net/buddy_identity.h"
#include "net/buddy_list.h"

#include <algorithm>
#include <cstring>

namespace {

// The option words that are rights: 2 to 15 and 18 to 27; 0 and 1 are reserved, 16 and 17 the
// visibility while invisible, which has its own command.
bool IsRightsWord(int index)
{
    return (index >= 2 && index <= 15) || (index >= 18 && index < BuddyGroupRecord::kOptionWordCount);
}

// Returns a copy, which outlives the record; the position must already be checked.
std::string NameAt(const CSettings& settings, int position)
{
    return std::string(FixedFieldText(settings.MemberGroups[position].name));
}

}  // namespace

CBuddyGroupEditor::CBuddyGroupEditor(CSettings& settings, const CBuddyList& hosts, BuddyGroupView& view)
    : m_settings(settings), m_hosts(hosts), m_view(view)
{
}

void CBuddyGroupEditor::FileBuddy(BuddyRecord* buddy, const std::string& group)
{
    if (buddy == nullptr) return;
    const std::string identity(FixedFieldText(buddy->identity));
    const std::string oldGroup(FixedFieldText(buddy->localGroup));
    // Read before MarkHostAt moves the mark; afterwards the host that held it could no longer be
    // found.
    const MemoPlace before = MemoPlaceOf(m_settings, identity);
    m_settings.memoGroupNames[identity] = group;
    MarkHostAt(*buddy, identity, m_settings);  // the user's word
    CopyStringN(buddy->localGroup, group.c_str(), sizeof buddy->localGroup);
    // The comparison uses the field after the copy, so a name cut to its size is compared as it is
    // stored.
    if (oldGroup != FixedFieldText(buddy->localGroup)) m_view.RefileBuddy(buddy, oldGroup);
    // Filing a claimant moves the mark to it: the host listed where it held shows its own name and
    // group at once.
    BuddyRecord* left = ListedAnnouncing(m_hosts, before.address, before.port, identity);
    if (left == nullptr || left == buddy) return;
    // The old group is kept before ApplyMemoEntries can overwrite it. The view is told even if the
    // group stays the same, since the shown name can change too.
    const std::string leftGroup(FixedFieldText(left->localGroup));
    ApplyMemoEntries(*left, m_settings);
    m_view.RefileBuddy(left, leftGroup);
}

bool CBuddyGroupEditor::HasMemoMembers(const std::string& group) const
{
    return std::any_of(m_settings.memoGroupNames.begin(), m_settings.memoGroupNames.end(),
                       [&](const auto& entry) { return entry.second == group; });
}

void CBuddyGroupEditor::MoveMembers(const std::string& from, const std::string& to)
{
    if (from == to) return;
    bool moved = false;
    for (auto& [identity, group] : m_settings.memoGroupNames) {
        if (group != from) continue;
        group = to;
        moved = true;
    }
    // When no entry named the group, the listed buddies are left alone, except for
    // kMyFriendsGroup, where a buddy can sit without an entry.
    if (!moved && from != kMyFriendsGroup) return;
    for (int i = 0; i < m_hosts.GetCount(); ++i) {
        BuddyRecord* buddy = m_hosts.GetAt(i);
        if (buddy == nullptr || buddy->identity[0] == '\0' || FixedFieldText(buddy->localGroup) != from)
            continue;
        CopyStringN(buddy->localGroup, to.c_str(), sizeof buddy->localGroup);
        m_view.RefileBuddy(buddy, from);
        const std::string identity(FixedFieldText(buddy->identity));
        // emplace adds an entry only where the identity has none, as can happen for a buddy
        // leaving the default group; an existing entry is kept.
        m_settings.memoGroupNames.emplace(identity, to);
        // A buddy filed with its group holds it at its address; an entry bound elsewhere stays there.
        if (MemoPlaceOf(m_settings, identity).address == 0) MarkHostAt(*buddy, identity, m_settings);
    }
}

// Moving members does not shift positions, so the records all go afterwards in one pass. The
// positions must ascend, because RemoveGroupsFromEnd walks them backwards as given.
void CBuddyGroupEditor::DeleteGroups(const std::vector<int>& positions)
{
    std::vector<int> doomed;
    for (const int position : positions) {
        if (position < 0 || position >= static_cast<int>(m_settings.MemberGroups.size())) continue;
        const std::string name = NameAt(m_settings, position);
        if (IsFixedBuddyGroup(name)) continue;
        MoveMembers(name, kMyFriendsGroup);
        doomed.push_back(position);
    }
    RemoveGroupsFromEnd(doomed);
}

std::string CBuddyGroupEditor::MergeProposal(const std::vector<int>& positions) const
{
    std::string first;
    for (const int position : positions) {
        if (position < 0 || position >= static_cast<int>(m_settings.MemberGroups.size())) continue;
        const std::string name = NameAt(m_settings, position);
        if (name == kMyFriendsGroup) return name;
        if (first.empty()) first = name;
    }
    return first;
}

void CBuddyGroupEditor::MergeGroups(const std::vector<int>& positions, const std::string& target)
{
    // Names first: appending the target does not move the others, but removals would.
    std::vector<std::string> names;
    for (const int position : positions)
        if (position >= 0 && position < static_cast<int>(m_settings.MemberGroups.size()))
            names.push_back(NameAt(m_settings, position));
    if (FindBuddyGroup(m_settings, target) < 0) {
        BuddyGroupRecord record = MakeBuddyGroupRecord(target);
        if (AppendBuddyGroup(m_settings, record)) m_view.GroupAppended(target);
    }
    std::vector<int> doomed;
    for (const std::string& name : names) {
        MoveMembers(name, target);
        if (name != target && !IsFixedBuddyGroup(name)) doomed.push_back(FindBuddyGroup(m_settings, name));
    }
    // The positions were found in the order of the names, but RemoveGroupsFromEnd needs them
    // ascending. Merging A, B and C at 1, 2 and 3 into B leaves 1 and 3 to remove.
    std::sort(doomed.begin(), doomed.end());
    RemoveGroupsFromEnd(doomed);
}

// Goes from the highest position down so that the lower ones stay valid: with 1 and 3, removing 1
// first would shift 3 to 2. The view is told before the removal, while the name can still be read
// from the record.
void CBuddyGroupEditor::RemoveGroupsFromEnd(const std::vector<int>& positions)
{
    for (auto position = positions.rbegin(); position != positions.rend(); ++position) {
        if (*position < 0) continue;
        m_view.GroupRemoving(NameAt(m_settings, *position));
        RemoveBuddyGroup(m_settings, *position);
    }
}

BOOL CBuddyGroupEditor::MoveGroup(int position, int direction)
{
    const int other = position + direction;
    const int count = static_cast<int>(m_settings.MemberGroups.size());
    if (position < 0 || position >= count || other < 0 || other >= count) return FALSE;
    return SwapBuddyGroups(m_settings, position, other);
}

BuddyGroupRecord CBuddyGroupEditor::SharedRights(const std::vector<int>& positions) const
{
    std::vector<const BuddyGroupRecord*> groups;
    for (const int position : positions)
        if (position >= 0 && position < static_cast<int>(m_settings.MemberGroups.size()))
            groups.push_back(&m_settings.MemberGroups[position]);
    // Every word starts at 0, the reserved ones included.
    BuddyGroupRecord shared;
    shared.collapsed = 0;
    shared.stateFlag = 0;
    if (groups.empty()) return shared;
    const BuddyGroupRecord& first = *groups.front();
    const auto same = [&](auto field) {
        return std::all_of(groups.begin(), groups.end(),
                           [&](const BuddyGroupRecord* g) { return g->*field == first.*field; });
    };
    for (int i = 0; i < BuddyGroupRecord::kOptionWordCount; ++i) {
        if (!IsRightsWord(i)) continue;
        const bool equal = std::all_of(groups.begin(), groups.end(), [&](const BuddyGroupRecord* g) {
            return g->OptionWord(i) == first.OptionWord(i);
        });
        // A word that differs keeps its 0, so the result does not tell it from a word that is 0 in
        // every group.
        if (equal) shared.OptionWord(i) = first.OptionWord(i);
    }
    if (same(&BuddyGroupRecord::autoReceive)) shared.autoReceive = first.autoReceive;
    const bool sameSound = std::all_of(groups.begin(), groups.end(), [&](const BuddyGroupRecord* g) {
        return FixedFieldText(g->soundFile) == FixedFieldText(first.soundFile);
    });
    if (sameSound) std::memcpy(shared.soundFile, first.soundFile, sizeof shared.soundFile);
    if (groups.size() == 1) {
        shared.ipFrom = first.ipFrom;
        shared.ipTo = first.ipTo;
    }
    return shared;
}

void CBuddyGroupEditor::ApplyRights(const std::vector<int>& positions, const BuddyGroupRecord& rights)
{
    std::vector<int> valid;
    for (const int position : positions)
        if (position >= 0 && position < static_cast<int>(m_settings.MemberGroups.size()))
            valid.push_back(position);
    for (const int position : valid) {
        BuddyGroupRecord& group = m_settings.MemberGroups[position];
        for (int i = 0; i < BuddyGroupRecord::kOptionWordCount; ++i)
            if (IsRightsWord(i)) group.OptionWord(i) = rights.OptionWord(i);
        group.autoReceive = rights.autoReceive;
        CopyStringN(group.soundFile, rights.soundFile, sizeof group.soundFile);
    }
    // What counts is the number of valid positions: 2 and 99 among 5 groups still set the range of
    // group 2. For several groups the ranges stay as they are, since SharedRights supplies none
    // and writing one would replace each group's own.
    if (valid.size() == 1) SetBuddyGroupRange(m_settings, valid.front(), rights.ipFrom, rights.ipTo);
}
