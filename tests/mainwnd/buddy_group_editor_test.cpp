/*
 * Checks the group editor against real settings and a real buddy list, with a view that only
 * records what it is told. Each test changes groups through the editor and then compares the group
 * list, the buddies' own groups and the memo entries stored by identity. These have to stay in
 * step: a buddy with a memo entry follows its group when that is deleted or merged, while one
 * filed by address range does not. The table tests rebuild the whole state before each case, so
 * the cases do not depend on one another.
 */
#include "mainwnd/buddy_group_editor.h"

#include "common/buddy_groups.h"
#include "common/settings.h"
#include "mainwnd/buddy_record_maker.h"
#include "net/buddy_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Writes each call down as a short text: "+name" for an added group, "-name" for one about to go,
// and "fay:我的好友>A" for a buddy that changed groups.
class RecordingGroupView : public BuddyGroupView {
public:
    void RefileBuddy(BuddyRecord* buddy, const std::string& oldGroup) override
    {
        // The new group is read from the record, so the editor must have changed localGroup before
        // it calls the view.
        events.push_back(std::string(buddy->displayName) + ":" + oldGroup + ">" + buddy->localGroup);
    }
    void GroupAppended(const std::string& name) override { events.push_back("+" + name); }
    void GroupRemoving(const std::string& name) override { events.push_back("-" + name); }
    std::vector<std::string> events;
};

// Groups 我的好友, 自己, 黑名单, A, B, C; buddies with memo groups and one filed by an address range.
class GroupEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Rebuilt from nothing, the list holds the three fixed groups at positions 0 to 2, so A, B
        // and C get 3, 4 and 5.
        RebuildBuddyGroups(settings, nullptr, 0, {});
        for (const char* name : {"A", "B", "C"})
            AppendBuddyGroup(settings, MakeBuddyGroupRecord(name));
        hosts.EnableIndex(kNameIndex);
        Buddy("amy", "A", "00000000000A", true);
        Buddy("bob", "B", "00000000000B", true);
        Buddy("ray", "C", "00000000000C", false);  // in C by its address range only
        Buddy("fay", "我的好友", "00000000000F", false);
    }
    // The list holds bare pointers, and records, declared last, is destroyed before hosts, so the
    // list is emptied here first.
    void TearDown() override
    {
        while (hosts.GetCount() > 0)
            hosts.Remove(hosts.GetAt(0));
    }

    // TearDown runs before the records are cleared, while the list's pointers are still valid. The
    // settings object is kept from case to case, so its memo groups are cleared by hand.
    void Reset()
    {
        TearDown();
        records.clear();
        view.events.clear();
        settings.memoGroupNames.clear();
        SetUp();
    }

    // With memo false the buddy is in the group but has no entry for its identity, as when an
    // address range put it there.
    BuddyRecord* Buddy(const char* name, const char* group, const char* identity, bool memo)
    {
        records.push_back(
            std::make_unique<BuddyRecord>(MakeBuddy({.name = name, .user = name, .localGroup = group})));
        std::strcpy(records.back()->identity, identity);
        if (memo) settings.memoGroupNames[identity] = group;
        hosts.Add(records.back().get());
        return records.back().get();
    }
    // Positions are returned in ascending order whatever the order of the names: {"C", "我的好友",
    // "黑名单"} gives 0, 2, 5.
    std::vector<int> At(std::initializer_list<const char*> names)
    {
        std::vector<int> positions;
        for (const char* name : names)
            positions.push_back(FindBuddyGroup(settings, name));
        std::sort(positions.begin(), positions.end());
        return positions;
    }
    std::string Groups()
    {
        std::string names;
        for (const BuddyGroupRecord& group : settings.MemberGroups)
            names += std::string(names.empty() ? "" : ",") + group.name;
        return names;
    }
    // Follows the order in which SetUp made the records, amy, bob, ray, fay, and not the order of
    // the groups.
    std::string LocalGroups()
    {
        std::string groups;
        for (const auto& record : records)
            groups += std::string(groups.empty() ? "" : ",") + record->localGroup;
        return groups;
    }

    CSettings settings;
    CBuddyList hosts;
    RecordingGroupView view;
    // The editor is given the three members above, so they have to be declared before it.
    CBuddyGroupEditor editor{settings, hosts, view};
    std::vector<std::unique_ptr<BuddyRecord>> records;
};

TEST_F(GroupEditor, DeletingHandsMembersToMyFriendsAndKeepsTheFixedGroups)
{
    // In the first case amy's memo entry moves her to 我的好友. In the second only C goes, as fixed
    // groups named for deletion are passed over. In the third amy and bob move while ray keeps C.
    const struct {
        std::initializer_list<const char*> deleted;
        const char* groups;
        const char* localGroups;
    } cases[] = {
        {{"A"}, "我的好友,自己,黑名单,B,C", "我的好友,B,C,我的好友"},
        // Members that came by the address range only keep the deleted group's name until filed again.
        {{"C", "我的好友", "黑名单"}, "我的好友,自己,黑名单,A,B", "A,B,C,我的好友"},
        {{"A", "B", "C"}, "我的好友,自己,黑名单", "我的好友,我的好友,C,我的好友"},
    };
    for (const auto& test : cases) {
        Reset();
        editor.DeleteGroups(At(test.deleted));
        EXPECT_EQ(Groups(), test.groups);
        EXPECT_EQ(LocalGroups(), test.localGroups);
        // The pointer difference is the group's position, so this checks that looking up a name
        // still gives the right place after groups before it were removed.
        for (const BuddyGroupRecord& group : settings.MemberGroups)
            EXPECT_EQ(FindBuddyGroup(settings, group.name), &group - settings.MemberGroups.data());
        // No stored entry may name a group that is gone.
        for (const auto& [identity, group] : settings.memoGroupNames)
            EXPECT_GE(FindBuddyGroup(settings, group), 0) << group;
    }
}

TEST_F(GroupEditor, MergingMovesEveryMemberIntoTheTarget)
{
    // A target that does not exist is created at the end of the list, as C2 is. A target that is
    // itself among the merged groups survives, as B does in the second case.
    const struct {
        std::initializer_list<const char*> merged;
        const char* target;
        const char* groups;
        const char* localGroups;
    } cases[] = {
        {{"A", "B"}, "C2", "我的好友,自己,黑名单,C,C2", "C2,C2,C,我的好友"},
        {{"A", "B"}, "B", "我的好友,自己,黑名单,B,C", "B,B,C,我的好友"},
        {{"我的好友", "A"}, "我的好友", "我的好友,自己,黑名单,B,C", "我的好友,B,C,我的好友"},
        // The fixed groups give up their members but stay.
        {{"我的好友", "B"}, "B", "我的好友,自己,黑名单,A,B,C", "A,B,C,B"},
    };
    for (const auto& test : cases) {
        Reset();
        // The proposed name is that of the first group by position, so it is A for A and B.
        EXPECT_EQ(editor.MergeProposal(At(test.merged)),
                  std::string(test.merged.begin()[0]) == "我的好友" ? "我的好友" : "A");
        editor.MergeGroups(At(test.merged), test.target);
        EXPECT_EQ(Groups(), test.groups);
        EXPECT_EQ(LocalGroups(), test.localGroups);
    }
}

TEST_F(GroupEditor, MovingAGroupSwapsItWithItsNeighbourButNotPastTheEnds)
{
    EXPECT_FALSE(editor.MoveGroup(0, -1));
    EXPECT_FALSE(editor.MoveGroup(5, 1));
    EXPECT_EQ(Groups(), "我的好友,自己,黑名单,A,B,C");
    // B at position 4 changes places with A at 3, and looking the two up by name must give the new
    // positions.
    EXPECT_TRUE(editor.MoveGroup(4, -1));
    EXPECT_EQ(Groups(), "我的好友,自己,黑名单,B,A,C");
    EXPECT_EQ(FindBuddyGroup(settings, "A"), 4);
    EXPECT_EQ(FindBuddyGroup(settings, "B"), 3);
}

TEST_F(GroupEditor, RightsSharedBySeveralGroupsAndWrittenBackToAll)
{
    // These references hold only while the group list is not rearranged, so the later checks look
    // the groups up again.
    BuddyGroupRecord& a = settings.MemberGroups[FindBuddyGroup(settings, "A")];
    BuddyGroupRecord& b = settings.MemberGroups[FindBuddyGroup(settings, "B")];
    a.ownShake = b.ownShake = 1;
    a.shake = 1;     // differs
    a.ownVoice = 1;  // differs
    a.autoReceive = b.autoReceive = 11;
    std::strcpy(a.soundFile, "/s.wav");
    std::strcpy(b.soundFile, "/s.wav");
    a.ipFrom = 0xC6120001;
    a.ipTo = 0xC6120010;
    a.stayVisible = 1;

    // A right keeps its value only if all chosen groups agree, and otherwise becomes 0:
    // autoReceive is 11 in both and stays 11, shake is set in A alone and becomes 0.
    BuddyGroupRecord shared = editor.SharedRights(At({"A", "B"}));
    EXPECT_EQ(shared.ownShake, 1);
    EXPECT_EQ(shared.shake, 0);
    EXPECT_EQ(shared.ownVoice, 0);
    EXPECT_EQ(shared.autoReceive, 11);
    EXPECT_STREQ(shared.soundFile, "/s.wav");
    // An address range belongs to one group, so several groups together show none; A alone shows
    // its own.
    EXPECT_EQ(shared.ipFrom, 0u);
    EXPECT_EQ(editor.SharedRights(At({"A"})).ipTo, 0xC6120010u);
    EXPECT_EQ(editor.SharedRights(At({"A"})).shake, 1);

    shared.onlineNotice = shared.ownOnlineNotice = 1;
    shared.stayVisible = 0;
    editor.ApplyRights(At({"A", "B"}), shared);
    for (const BuddyGroupRecord* group : {&settings.MemberGroups[FindBuddyGroup(settings, "A")],
                                          &settings.MemberGroups[FindBuddyGroup(settings, "B")]}) {
        EXPECT_EQ(group->ownOnlineNotice, 1);
        // Writing back replaces differing values too: A had shake set and loses it, because the
        // shared record holds 0.
        EXPECT_EQ(group->shake, 0);
        EXPECT_EQ(group->autoReceive, 11);
    }
    // The range of several groups and the visibility while invisible are left alone.
    EXPECT_EQ(settings.MemberGroups[FindBuddyGroup(settings, "A")].ipFrom, 0xC6120001u);
    EXPECT_EQ(settings.MemberGroups[FindBuddyGroup(settings, "A")].stayVisible, 1);
    shared.ipFrom = 0xC6120020;
    shared.ipTo = 0xC6120030;
    // With a single group the range is taken over as well, and the group is entered in the index
    // of groups with a range.
    editor.ApplyRights(At({"B"}), shared);
    EXPECT_EQ(settings.rangeGroupNameIndex.count("B"), 1u);
}

TEST_F(GroupEditor, FilingABuddyRecordsItsMemoGroupAndTellsTheView)
{
    // records[3] is fay, who starts in 我的好友 without a memo entry.
    editor.FileBuddy(records[3].get(), "A");
    EXPECT_EQ(settings.memoGroupNames["00000000000F"], "A");
    EXPECT_EQ(view.events, (std::vector<std::string>{"fay:我的好友>A"}));
    // Filing a buddy where it already is must not tell the view again, so the count stays at one.
    editor.FileBuddy(records[3].get(), "A");
    EXPECT_EQ(view.events.size(), 1u);
}

// Filing a claimant moves the mark to it: the host listed where the mark held shows its own name and
// its group at once, not when it next announces.
TEST_F(GroupEditor, FilingAClaimantResetsTheRowWhereTheMarkHeld)
{
    // A separate list and editor keep amy, who has the same identity, out of this test; the
    // settings and the view are shared with the fixture.
    CBuddyList placed;
    placed.EnableIndex(kAddressIndex);
    CBuddyGroupEditor placedEditor(settings, placed, view);
    BuddyRecord holder = MakeBuddy({.name = "老王", .user = "wang", .ip = "198.18.0.5", .localGroup = "A"});
    BuddyRecord claimant = MakeBuddy({.name = "copier", .user = "copier", .ip = "198.18.0.9"});
    // Both hosts carry one identity, so only the address stored for it decides which of them bears
    // the memo name.
    for (BuddyRecord* record : {&holder, &claimant}) {
        std::strcpy(record->identity, "00000000000A");
        placed.Add(record);
    }
    std::strcpy(holder.announcedNickname, "wang-pc");
    settings.memoNickNames["00000000000A"] = "老王";
    settings.memoAddresses["00000000000A"] = "198.18.0.5";
    placedEditor.FileBuddy(&claimant, "B");
    EXPECT_EQ(settings.memoAddresses["00000000000A"], "198.18.0.9");
    EXPECT_STREQ(holder.displayName, "wang-pc");
    EXPECT_STREQ(holder.localGroup, "我的好友");
    // The event already carries wang-pc, so the shown name is reset before the view is told about
    // the new group.
    EXPECT_EQ(view.events.back(), "wang-pc:A>我的好友");
    // The two records are declared after the list and destroyed before it, so they are taken out
    // first.
    for (BuddyRecord* record : {&holder, &claimant}) placed.Remove(record);
}

}  // namespace
