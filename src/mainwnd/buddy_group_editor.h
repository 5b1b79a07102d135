#pragma once
// The rules of editing buddy groups as a whole: filing buddies into a group, moving every member of
// one group to another, deleting and merging groups, moving a group up or down, and the rights shared
// by several groups. The settings' group list, its indexes and the memo-group map stay consistent;
// the buddy view hears of each change through BuddyGroupView.
#include "common/settings_records.h"
#include "platform/win_types.h"

#include <string>
#include <vector>

class CSettings;
class CBuddyList;
struct BuddyRecord;

class BuddyGroupView {
public:
    // The buddy's local group changed from oldGroup.
    virtual void RefileBuddy(BuddyRecord* buddy, const std::string& oldGroup) = 0;
    virtual void GroupAppended(const std::string& name) = 0;
    // Before the group's record goes.
    virtual void GroupRemoving(const std::string& name) = 0;

protected:
    ~BuddyGroupView() = default;
};

class CBuddyGroupEditor {
public:
    CBuddyGroupEditor(CSettings& settings, const CBuddyList& hosts, BuddyGroupView& view);

    // The buddy's memo group and local group become the group (the name cut to the record's field);
    // the view re-files it when its local group changed.
    void FileBuddy(BuddyRecord* buddy, const std::string& group);
    // Some buddy's memo-group entry names the group.
    bool HasMemoMembers(const std::string& group) const;
    // Every member of one group to another: the memo-group entries naming it, and, when there were
    // any or the group is "我的好友", the online buddies filed under it.
    void MoveMembers(const std::string& from, const std::string& to);
    // The groups at the positions (ascending) without the fixed ones: members to "我的好友", records out.
    void DeleteGroups(const std::vector<int>& positions);
    // The name a merge proposes: "我的好友" when it is among them, else the first group's.
    std::string MergeProposal(const std::vector<int>& positions) const;
    // Every member of the groups into the target (appended when no group bears its name); the merged
    // groups go, except the target and the fixed ones.
    void MergeGroups(const std::vector<int>& positions, const std::string& target);
    // Swaps the group with its neighbour above (-1) or below (+1); FALSE at the ends.
    BOOL MoveGroup(int position, int direction);
    // The rights the groups share: a word (or the sound file) that differs between them is 0 (empty);
    // the address range only for one group.
    BuddyGroupRecord SharedRights(const std::vector<int>& positions) const;
    // The rights written into every group; the range only when there is one group.
    void ApplyRights(const std::vector<int>& positions, const BuddyGroupRecord& rights);

private:
    void RemoveGroupsFromEnd(const std::vector<int>& positions);

    CSettings& m_settings;
    const CBuddyList& m_hosts;
    BuddyGroupView& m_view;
};
