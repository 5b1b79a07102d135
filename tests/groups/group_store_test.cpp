// The group rooms a machine holds: memberships and their counts, removal, parking, and the stored
// file read back into the store.
#include "groups/group_store.h"

#include "common/settings.h"
#include "common/settings_keys.h"
#include "common/settings_links.h"
#include "platform/file_system.h"
#include "platform/profile.h"
#include "platform/user_folders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

namespace {

// The texts are copied without a length check and must fit their fields. Without a keeper the
// record belongs to no machine, which is enough for tests that do not look at it.
GroupRecord Record(DWORD id, const char* name, const char* keeper = "")
{
    GroupRecord record;
    record.id = id;
    std::strcpy(record.name, name);
    std::strcpy(record.keeperKey, keeper);
    return record;
}

}  // namespace

TEST(GroupStore, AcceptedRecordsTakeTheirLocalFieldsAndMembershipsCountOnce)
{
    GroupStore store;
    GroupRecord invitation = Record(0x2a, "研发群", "PEERKEY00001");
    invitation.unreadCount = 9;
    invitation.messageMode = 4;
    invitation.memberCount = 3;
    // The mode and the keeper come from the arguments and the counts start at 0, so the 9, 4 and 3
    // sent by the peer are all dropped. The result refers to the record inside the store;
    // appending another could move it.
    const GroupRecord& held = store.AppendAccepted(invitation, 2, "0011223344AA");
    EXPECT_EQ(held.messageMode, 2);
    EXPECT_EQ(held.unreadCount, 0);
    EXPECT_EQ(RecordText(held.keeperKey), "0011223344AA");
    EXPECT_EQ(held.memberCount, 0);  // the memberships held here: the sender's count is its own
    EXPECT_EQ(store.m_idMap.at(0x2a), "0000002a");

    EXPECT_TRUE(store.AddMembership(0x2a, "AABBCCDDEE01"));
    EXPECT_FALSE(store.AddMembership(0x2a, "AABBCCDDEE01"));
    EXPECT_FALSE(store.AddMembership(0x2b, "AABBCCDDEE01"));  // not held
    EXPECT_EQ(store.Find(0x2a)->memberCount, 1);
    // A membership is stored under the group's id text followed by the member's key, so one member
    // can be in several groups. The value repeats the id text.
    EXPECT_EQ(store.m_memberships.at("0000002aAABBCCDDEE01"), "0000002a");
    EXPECT_TRUE(store.RemoveMembership(0x2a, "AABBCCDDEE01"));
    // Removing twice reports false and must not count twice: the count goes from 1 to 0 and stays
    // there.
    EXPECT_FALSE(store.RemoveMembership(0x2a, "AABBCCDDEE01"));
    EXPECT_EQ(store.Find(0x2a)->memberCount, 0);
}

TEST(GroupStore, RemovingAGroupTakesEveryCopyAndMembershipOfItOnly)
{
    GroupStore store;
    store.AppendAccepted(Record(1, "a"), 0, "K");
    store.AppendAccepted(Record(2, "b"), 0, "K");
    store.m_records.push_back(Record(1, "a again"));  // a stored duplicate: the first wins searches
    store.AddMembership(1, "M1");
    store.AddMembership(2, "M1");
    EXPECT_STREQ(store.Find(1)->name, "a");

    // Both records with id 1 go, the duplicate as well, which leaves one of three. M1 keeps its
    // membership of group 2, since memberships are removed by group and not by member.
    store.RemoveGroup(1);
    ASSERT_EQ(store.m_records.size(), 1u);
    EXPECT_EQ(store.m_records[0].id, 2u);
    EXPECT_EQ(store.m_idMap.count(1), 0u);
    EXPECT_FALSE(store.IsMember(1, "M1"));
    EXPECT_TRUE(store.IsMember(2, "M1"));
}

TEST(GroupStore, ANewerCopyKeepsTheLocalFields)
{
    GroupRecord local = Record(7, "old", "LOCALKEY0001");
    local.unreadCount = 5;
    local.messageMode = 3;
    local.memberCount = 2;
    GroupRecord received = Record(7, "new", "PEERKEY00001");
    received.unreadCount = 1;
    received.messageMode = 4;
    received.memberCount = 12;
    received.modified = 46000.5;
    // The local record is changed in place. It takes the name and the time of change from the
    // received copy, while 5 unread, mode 3 and the keeper belong to this machine and outlive the
    // peer's 1, 4 and key.
    GroupStore::TakeNewerCopy(local, received);
    EXPECT_STREQ(local.name, "new");
    EXPECT_EQ(local.memberCount, 2);  // the memberships held here, not the sender's count
    EXPECT_EQ(local.modified, 46000.5);
    EXPECT_EQ(local.unreadCount, 5);
    EXPECT_EQ(local.messageMode, 3);
    EXPECT_STREQ(local.keeperKey, "LOCALKEY0001");
}

TEST(GroupStore, RecordsKeptByAnotherMachineAreParkedUnlessThisOneHasNoAdapter)
{
    GroupStore store;
    const std::pair<DWORD, const char*> kept[] = {{1, "MINE00000001"}, {2, "OTHER0000001"}, {3, "OTHER0000002"}};
    for (const auto& [id, keeper] : kept) {
        store.m_records.push_back(Record(id, "g", keeper));
        store.m_idMap[id] = GroupIdText(id);
    }
    store.AddMembership(2, "M1");

    // Copied before anything is parked, so both cases start from the same three records.
    GroupStore loopback = store;
    // This key stands for a machine without an adapter. It matches none of the keepers, and
    // without the exception all three records would be parked.
    loopback.ParkForeignRecords(kLoopbackMemberKey);
    EXPECT_EQ(loopback.m_records.size(), 3u);

    store.ParkForeignRecords("MINE00000001");
    ASSERT_EQ(store.m_records.size(), 1u);
    EXPECT_EQ(store.m_records[0].id, 1u);
    ASSERT_EQ(store.m_parked.size(), 2u);
    // The walk runs from the back, so removing a record does not shift those still to be looked
    // at; 3 is parked before 2.
    EXPECT_EQ(store.m_parked[0].id, 3u);  // parked from the last to the first
    EXPECT_EQ(store.m_idMap.count(2), 0u);
    EXPECT_TRUE(store.IsMember(2, "M1"));  // memberships stay
}

// Runs each test once for each kind of storage. The parameter decides whether the settings are
// read from the registry (false) or from XML (true).
class GroupStoreFileTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        // Both folders are removed before the choice of storage is written, so no earlier run's
        // rooms are loaded and the choice itself is not deleted.
        RemovePath(UserConfigHome());
        RemovePath(UserDataHome());
        WriteProfileString("TovikConfigInfo", "ReadCfgFromXml", GetParam() ? "1" : "0");
    }
    void TearDown() override { SetSettingsLinks({}); }

    // The settings loaded with the store as the owner of the group rooms; saved when asked.
    static void LoadInto(GroupStore& store, bool thenSave)
    {
        SettingsLinks links;
        ConnectGroupStore(links, store);
        // The links must be in place before Load, which hands the stored rooms to the store
        // through them. A second call replaces them, so the next load fills the other store.
        SetSettingsLinks(links);
        CSettings settings(0, 0);
        settings.Load();
        if (thenSave) settings.Save(kSaveGroupRooms, TRUE, FALSE);
    }
};

TEST_P(GroupStoreFileTest, BothListsAndTheMembershipsComeBackWithTheUnreadCountsCleared)
{
    GroupStore saved;
    GroupRecord first = Record(0x2a, "研发群", "MINE00000001");
    first.unreadCount = 4;
    first.modified = 46001.25;
    // With every byte set there is no end mark inside the field. Reading it must stop at the
    // field's size, which the check of RecordText on the loaded copy shows.
    std::memset(first.notice, 'n', sizeof first.notice);  // a full-width text without its NUL
    saved.m_records.push_back(first);
    saved.m_parked.push_back(Record(0x2b, "别人的群", "OTHER0000001"));
    saved.m_memberships = {{"0000002aAABBCCDDEE01", "0000002a"},
                           {"0000002a0011223344AA", "0000002a"},
                           {"0000002bAABBCCDDEE01", "0000002b"}};
    LoadInto(saved, true);

    GroupStore loaded;
    // Held before loading, so the stored record with the same id, the parked one, meets an id that
    // is taken.
    loaded.m_records.push_back(Record(0x2b, "held already"));
    LoadInto(loaded, false);
    ASSERT_EQ(loaded.m_records.size(), 2u);
    EXPECT_STREQ(loaded.m_records[0].name, "held already");  // an id that is held is not added again
    const GroupRecord& back = loaded.m_records[1];
    EXPECT_EQ(back.unreadCount, 0);
    // The unread count is the one field that loading changes. With it set to 0 here too, the whole
    // record can be compared byte by byte, the text without an end mark included.
    first.unreadCount = 0;
    EXPECT_EQ(std::memcmp(&back, &first, sizeof first), 0);
    EXPECT_EQ(RecordText(back.notice).size(), sizeof back.notice);
    EXPECT_EQ(loaded.m_memberships, saved.m_memberships);
    // The ids are 0x2a and 0x2b. The second was pushed without a map entry, so loading supplies
    // the id text even for a record it does not add.
    EXPECT_EQ(loaded.m_idMap.size(), 2u);
    EXPECT_TRUE(loaded.m_parked.empty());  // parked again only by the next announcement
}

INSTANTIATE_TEST_SUITE_P(RegistryAndXml, GroupStoreFileTest, ::testing::Values(false, true));
