// The owner's administration after the dialogs: an edited record stored, shown and sent to the room,
// and removals and invitations sent to the chosen members, with what goes out on the wire.
#include "groups/group_admin_actions.h"

#include "common/settings.h"
#include "common/settings_links.h"
#include "groups/group_test_peer.h"
#include "groups/group_wire.h"
#include "support/engine_without_windows.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Decimal 42: the window title shows it that way, the packets as eight hex digits.
constexpr DWORD kGroup = 0x2a;
constexpr char kLocalKey[] = "0011223344AA";  // RecordingMsgManager's: the owner here
constexpr char kMemberKey[] = "AABBCCDDEE03";

// Keeps what the actions push to an open group window; members goes the other way, as the list the
// test supplies for sending to.
class RecordingWindow : public GroupWindowView {
public:
    void SetGroupRecord(const GroupRecord& copy) override { record = copy; }
    void SetTitle(const std::string& text) override { title = text; }
    void InvalidateCountArea() override { ++repaints; }
    std::vector<GroupMember> GroupMembers() const override { return members; }
    GroupRecord record;
    std::string title;
    int repaints = 0;
    std::vector<GroupMember> members;
};

class RecordingTree : public GroupTreeView {
public:
    void UpdateGroupItemText(DWORD id) override { retitled.push_back(id); }
    std::vector<DWORD> retitled;
};

// Hands out the recording views; the window is found only for kGroup and while windowOpen is set,
// otherwise the lookup gives null.
class Views : public GroupViewsPort {
public:
    GroupTreeView* GroupTree() override { return &tree; }
    GroupWindowView* FindGroupWindow(DWORD id) override { return windowOpen && id == kGroup ? &window : nullptr; }
    RecordingTree tree;
    RecordingWindow window;
    bool windowOpen = true;
};

}  // namespace

// Wires a store holding one room, owned by this machine, to an engine whose sends are recorded.
// Two hosts are listed: member, and self for the local machine. actions is constructed from
// engine, store and views, so it has to stay declared after them.
class GroupAdminActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.ResetToDefaults();
        manager.m_groupAddress = inet_addr("226.81.9.8");
        engine.SetSettings(&settings);
        engine.SetManager(&manager);
        engine.Hosts().EnableIndex(kNameIndex);
        SettingsLinks links;
        ConnectGroupStore(links, store);
        // Called when the rooms are to be saved; the count lets a test check that one edit causes
        // one save.
        links.groupRooms = [this] {
            ++saves;
            return store.RecordsToSave();
        };
        SetSettingsLinks(links);
        GroupRecord room;
        room.id = kGroup;
        std::strcpy(room.name, "研发群");
        std::strcpy(room.owner, "小张(0011223344AA)");
        room.modified = 46000.0;
        // The 3 comes back as the room's messageMode, which a published edit must leave alone.
        store.AppendAccepted(room, 3, kLocalKey);
        store.AddMembership(kGroup, kLocalKey);
        store.AddMembership(kGroup, kMemberKey);
        AddBuddy(member, "小李", kMemberKey, "198.18.0.3");
        AddBuddy(self, "小张", kLocalKey, "198.18.0.1");
    }
    // The host list was given pointers to member and self, which are destroyed before engine
    // because they are declared after it, so they are taken out first. The save hook captures the
    // fixture, so the links are emptied too.
    void TearDown() override
    {
        engine.Hosts().Remove(&member);
        engine.Hosts().Remove(&self);
        SetSettingsLinks({});
    }
    void AddBuddy(BuddyRecord& buddy, const char* name, const char* key, const char* dotted)
    {
        std::strcpy(buddy.displayName, name);
        std::strcpy(buddy.hostName, "pc");
        std::strcpy(buddy.identity, key);
        buddy.address = inet_addr(dotted);
        buddy.port = htons(2425);
        buddy.extensionLevel = 4;
        // The record is part of the fixture rather than allocated on its own, so a reference is
        // taken for it before the host list gets hold of it.
        RetainBuddy(&buddy);
        ASSERT_TRUE(engine.Hosts().Add(&buddy));
    }

    CSettings settings;
    RecordingMsgManager manager;
    EngineWithoutWindows engine;
    GroupStore store;
    Views views;
    GroupAdminActions actions{GroupEngineContextOf(engine), store, views};
    BuddyRecord member, self;
    int saves = 0;
};

TEST_F(GroupAdminActionsTest, APublishedEditIsStoredShownAndSentToTheRoomSignedByThisMachine)
{
    // Recipients come from this list, so self, though a listed host, gets no copy of its own.
    views.window.members = {member};
    GroupRecord edited = *store.Find(kGroup);
    std::strcpy(edited.name, "发布群");
    std::strcpy(edited.notice, "周五发布");
    edited.modified = 46001.0;
    edited.messageMode = 0;  // a local field: the held one stays
    ASSERT_TRUE(actions.PublishRecord(edited, true));

    const GroupRecord& held = *store.Find(kGroup);
    EXPECT_STREQ(held.notice, "周五发布");
    // Not set by the edit above: the stored copy must name the local key.
    EXPECT_STREQ(held.lastModifier, kLocalKey);
    EXPECT_EQ(held.messageMode, 3);
    EXPECT_EQ(saves, 1);
    EXPECT_STREQ(views.window.record.notice, "周五发布");
    EXPECT_EQ(views.window.title, "发布群 - 群(42)");
    EXPECT_THAT(views.tree.retitled, ElementsAre(kGroup));
    EXPECT_EQ(views.window.repaints, 1);

    // The multicast group first, then each member of the window's list, with the record attached.
    EXPECT_THAT(TakeSentGroupPackets(manager), ElementsAre("2000c9 226.81.9.8:2425 QUNMSGMARK#0000002a#",
                                                            "2000c9 198.18.0.3:2425 QUNMSGMARK#0000002a#"));
}

// Id 43 is not in the store, so publishing fails without any packet or tree update.
TEST_F(GroupAdminActionsTest, ARoomNoLongerHeldIsNeitherStoredNorSent)
{
    GroupRecord other = *store.Find(kGroup);
    other.id = kGroup + 1;
    EXPECT_FALSE(actions.PublishRecord(other, true));
    EXPECT_THAT(TakeSentGroupPackets(manager), IsEmpty());
    EXPECT_TRUE(views.tree.retitled.empty());
}

TEST_F(GroupAdminActionsTest, MembersAreRemovedAndInvitedByTheirKeysAndTheUnlistedGetNothing)
{
    const std::vector<MemberCandidateRow> rows = actions.MemberRows(kGroup);
    ASSERT_EQ(rows.size(), 2u);  // ticked by membership, with their keys
    // Row order is not assumed. memberRow refers into rows, which lets the address comparison
    // below pick the other row.
    const MemberCandidateRow& memberRow = std::string(rows[0].memberKey) == kMemberKey ? rows[0] : rows[1];
    EXPECT_STREQ(memberRow.memberKey, kMemberKey);
    EXPECT_TRUE(rows[0].selected && rows[1].selected);

    MemberChanges changes;
    changes.removed = {memberRow};
    MemberCandidateRow gone = memberRow;
    std::strcpy(gone.memberKey, "AABBCCDDEE99");  // not in the host list
    changes.added = {gone};
    actions.SendMemberChanges(*store.Find(kGroup), changes);
    // One packet for two changes: the removal reaches the member's address with the room id in its
    // body, while the invitation for the unknown key finds no host.
    EXPECT_THAT(TakeSentGroupPackets(manager), ElementsAre("c7 198.18.0.3:2425 0000002a|#"));
    // Nothing changes here until the member's machine announces its departure.
    EXPECT_TRUE(store.IsMember(kGroup, kMemberKey));
    EXPECT_FALSE(store.m_trust.TakeOwnRemoval(kGroup));
    // The administrator removing itself: its own removal is expected back.
    changes.removed = {&rows[0] == &memberRow ? rows[1] : rows[0]};
    changes.added.clear();
    actions.SendMemberChanges(*store.Find(kGroup), changes);
    EXPECT_THAT(TakeSentGroupPackets(manager), ElementsAre("c7 198.18.0.1:2425 0000002a|#"));
    // True only now: removing another member left no such mark, removing self does.
    EXPECT_TRUE(store.m_trust.TakeOwnRemoval(kGroup));

    changes.removed.clear();
    changes.added = {memberRow};
    actions.SendMemberChanges(*store.Find(kGroup), changes);
    // The earlier TakeSentGroupPackets calls emptied the recording, so the invitation is the first
    // entry.
    const std::unique_ptr<MsgPacket> invitation = ParseAsReceived(manager.sent.at(0), 0, 0);
    EXPECT_EQ(invitation->command, 0xa000c5u);
    GroupRecord attached;
    EXPECT_TRUE(ReadAttachedRecord(*invitation, &attached));
    EXPECT_EQ(attached.id, kGroup);
    // The invitee's joined notice will make it a member.
    EXPECT_TRUE(store.m_trust.TakeInvitee(kGroup, member.address));
}
