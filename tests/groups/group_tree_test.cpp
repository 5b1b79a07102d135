/*
 * Checks how the group tree turns records into rows: first the free functions that give a row its
 * text, image and kind, then a CGroupTreeCtrl worked through its own insert, add, update and
 * delete calls. The fixture gives the tree an image list, a lookup callback and the create entry
 * before each test. The tests then read rows back as text, image number and attached record
 * pointer. Group names and unread counts reach the tree through the callback, member data through
 * pointers to the fixture's records.
 */
#include "groups/group_tree_ctrl.h"
#include "groups/group_chat_texts.h"
#include "groups/group_tree_rows.h"

#include "app/head_image_lists.h"
#include "platform/text_encoding.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <map>
#include <string>

namespace {

// The two icons differ so that a test can tell which one was used: by default headIcon 3 leads to
// image 4, while announcedHeadIcon 7 would lead to image 8.
BuddyRecord Member(const char* name, const char* key, const char* ip, LONG headIcon = 3)
{
    BuddyRecord record;
    // Each copy stops one byte short of its field, so the last byte keeps what the fresh record
    // held; a text that fills the field relies on that byte being zero.
    std::strncpy(record.displayName, name, sizeof record.displayName - 1);
    std::strncpy(record.identity, key, sizeof record.identity - 1);
    std::strncpy(record.hostName, (std::string("pc-") + name).c_str(), sizeof record.hostName - 1);
    record.address = inet_addr(ip);
    record.extensionLevel = 4;
    record.headIcon = headIcon;
    record.announcedHeadIcon = 7;
    return record;
}

std::string Text(const QTreeWidgetItem* item)
{
    return QStringToGbk(item->text(0));
}

TEST(GroupTreeRows, TextsAndImages)
{
    EXPECT_EQ(GroupItemText("A", 3), "A(3条新信息)");
    EXPECT_EQ(GroupItemText("A", 0), "A");

    const BuddyRecord member = Member("张三", "00112233AABB", "198.18.0.5");
    EXPECT_EQ(GroupMemberLabel(member), "张三(pc-张三) 198.18.0.5");  // the room's window and tree alike

    struct Case {
        LONG head, second;
        int count, image;
    } cases[] = {
        {3, 7, 91, 4},     // head icon + 1
        {200, 7, 91, 8},   // second head icon + 1
        {200, 95, 91, 1},  // neither in the list
        {90, 95, 91, 1},   // head icon + 1 == count is beyond
        {-5, -9, 91, 1},   // a peer's nonsense never indexes below the list
    };
    // The head icon is tried first, then the announced one, and image 1 is the fallback. With 91
    // images the last usable index is 90: for {200, 7} the first gives 201, which is beyond, so 7
    // + 1 = 8 is taken; for {200, 95} both 201 and 96 are beyond, which leaves 1.
    for (const Case& c : cases) {
        BuddyRecord record = member;
        record.headIcon = c.head;
        record.announcedHeadIcon = c.second;
        EXPECT_EQ(MemberItemImage(record, c.count), c.image) << c.head << "/" << c.second;
    }

    // The kind is worked out from one number alone: 88, 85 and 86 each have a kind of their own,
    // while 4, also the image of a member with head icon 3, means a member.
    EXPECT_EQ(GroupTreeRowKindOf(88), GroupTreeRowKind::kCreateEntry);
    EXPECT_EQ(GroupTreeRowKindOf(85), GroupTreeRowKind::kGroup);
    EXPECT_EQ(GroupTreeRowKindOf(86), GroupTreeRowKind::kMemberNode);
    EXPECT_EQ(GroupTreeRowKindOf(4), GroupTreeRowKind::kMember);
}

class GroupTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BuildHeadImageLists(large, small);
        tree.SetImageList(&small);
        // Stands in for the store of groups. FALSE leaves both outputs untouched and tells the
        // tree that the group is not held.
        tree.m_findGroup = [this](DWORD id, std::string* name, int* unread) -> BOOL {
            const auto found = held.find(id);
            if (found == held.end()) return FALSE;
            *name = found->second.first;
            *unread = found->second.second;
            return TRUE;
        };
        // Inserted before any group, so the create entry is root row 0 in every test that uses
        // this tree.
        tree.InsertCreateItem();
    }

    // Declared before the tree and therefore destroyed after it, which keeps the pointer given to
    // SetImageList valid for the tree's whole life.
    ImageList large, small;
    CGroupTreeCtrl tree;
    std::map<DWORD, std::pair<std::string, int>> held;  // id to name and unread count
    // The rows hand back the addresses of these records, so a test changes a record in place and
    // does not pass a copy.
    BuddyRecord alice = Member("alice", "AAAAAAAAAAAA", "198.18.0.2");
    BuddyRecord bob = Member("bob", "BBBBBBBBBBBB", "198.18.0.3");
};

TEST_F(GroupTreeTest, GroupRowsAndTheirMembers)
{
    // The call returns the node that will hold the members, not the group's own row; that one is
    // looked up by id.
    QTreeWidgetItem* node = tree.InsertGroupItem("room", 0x1234);
    EXPECT_EQ(Text(node), "群内组织");
    EXPECT_EQ(CGroupTreeCtrl::ItemImage(node), kMemberNodeImage);
    QTreeWidgetItem* group = tree.FindGroupItem(0x1234);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(Text(group), "room");
    EXPECT_EQ(CGroupTreeCtrl::ItemImage(group), kGroupImage);
    EXPECT_EQ(CGroupTreeCtrl::MemberNodeOf(group), node);
    EXPECT_FALSE(tree.DeleteMemberItem(0x1234, &alice));  // an empty node

    EXPECT_TRUE(tree.AddMemberItem(0x1234, &alice));
    EXPECT_FALSE(tree.AddMemberItem(0x1234, &alice));  // never twice under one group
    EXPECT_TRUE(tree.AddMemberItem(0x1234, &bob));
    tree.InsertGroupItem("other", 0x99);
    EXPECT_TRUE(tree.AddMemberItem(0x99, &alice));  // one record under several groups
    EXPECT_FALSE(tree.AddMemberItem(0x77, &alice));  // no such group
    EXPECT_FALSE(tree.AddMemberItem(0x99, nullptr));
    ASSERT_EQ(node->childCount(), 2);
    EXPECT_EQ(Text(node->child(0)), "alice(pc-alice) 198.18.0.2");
    EXPECT_EQ(CGroupTreeCtrl::ItemImage(node->child(0)), 4);
    EXPECT_EQ(CGroupTreeCtrl::ItemMember(node->child(1)), &bob);
    EXPECT_EQ(CGroupTreeCtrl::ItemMember(node), nullptr);

    // One update has to reach alice's rows under both groups: the new text is checked under 0x1234
    // and the new image under 0x99, where head icon 10 gives 10 + 1 = 11.
    std::strcpy(alice.displayName, "alice2");
    alice.headIcon = 10;
    EXPECT_TRUE(tree.UpdateMemberItems(&alice));
    EXPECT_EQ(Text(node->child(0)), "alice2(pc-alice) 198.18.0.2");
    EXPECT_EQ(CGroupTreeCtrl::ItemImage(CGroupTreeCtrl::MemberNodeOf(tree.FindGroupItem(0x99))->child(0)), 11);

    EXPECT_TRUE(tree.DeleteMemberItem(0x1234, &bob));
    EXPECT_FALSE(tree.DeleteMemberItem(0x1234, &bob));
    tree.DeleteMemberItems(&alice);  // the buddy went: out of every group
    EXPECT_EQ(node->childCount(), 0);
    EXPECT_EQ(CGroupTreeCtrl::MemberNodeOf(tree.FindGroupItem(0x99))->childCount(), 0);

    EXPECT_TRUE(tree.DeleteGroupItem(0x1234));
    EXPECT_FALSE(tree.DeleteGroupItem(0x1234));
    EXPECT_EQ(tree.topLevelItemCount(), 2);  // the create entry and "other"
}

TEST_F(GroupTreeTest, TheCreateEntryIsNeverAGroup)
{
    EXPECT_EQ(tree.FindGroupItem(0), nullptr);  // the create entry's data is 0
    // Zero is accepted as a group id although the create entry carries the same data, so a search
    // by data alone would stop at the wrong row.
    tree.InsertGroupItem("zero", 0);
    QTreeWidgetItem* zero = tree.FindGroupItem(0);
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(Text(zero), "zero");
    EXPECT_TRUE(tree.DeleteGroupItem(0));
    EXPECT_EQ(Text(tree.topLevelItem(0)), "创建一个群");

    // Without the create entry the first root row is a group like the others.
    CGroupTreeCtrl bare;
    bare.InsertGroupItem("first", 5);
    EXPECT_NE(bare.FindGroupItem(5), nullptr);
}

TEST_F(GroupTreeTest, GroupTextFollowsTheHeldRecord)
{
    tree.InsertGroupItem("A", 7);
    // Name and count are both fetched anew at each update: {"A", 3} adds the bracket, and {"B", 0}
    // renames the row and drops it.
    held[7] = {"A", 3};
    tree.UpdateGroupItemText(7);
    EXPECT_EQ(Text(tree.FindGroupItem(7)), "A(3条新信息)");
    held[7] = {"B", 0};
    tree.UpdateGroupItemText(7);
    EXPECT_EQ(Text(tree.FindGroupItem(7)), "B");
    held.erase(7);
    tree.UpdateGroupItemText(7);  // no longer held: the text stays
    EXPECT_EQ(Text(tree.FindGroupItem(7)), "B");
}

}  // namespace
