/*
 * Drives the buddy tree through its groups: headers and counts, sorted insertion, folding,
 * automatic groups, moves and resets. Buddies come and go through the fixture's Online and Leave,
 * which keep the host list and the tree in step, and most results are compared as the row texts
 * from Shown. Group settings are changed before the rows or headers that depend on them are built.
 */
#include "net/buddy_order.h"
#include "mainwnd/buddy_tree_fixture.h"

#include <algorithm>
#include <functional>
#include <random>

namespace {

class BuddyTree : public BuddyTreeFixture {};

TEST_F(BuddyTree, HeadersCarryNameAndCountBoldWithTheFoldImage)
{
    // The fold state is stored in the group's settings record, and the reset then builds the
    // header from it.
    Group("自己").collapsed = 1;
    tree->ResetGroups(TRUE);
    EXPECT_EQ(Shown(), (RowTexts{"*我的好友(0)", "*自己(0)", "*黑名单(0)", "*同事(0)"}));
    HTREEITEM header = tree->FindGroupNode("自己");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->image, kCollapsedGroupImage);
    EXPECT_EQ(tree->FindGroupNode("我的好友")->image, kExpandedGroupImage);
    EXPECT_EQ(tree->GetItemData(header), 0u);
}

TEST_F(BuddyTree, BuddiesStandUnderTheirGroupInTheGroupsOrder)
{
    // Adding 8 to a key makes the group sort descending; the default group keeps ascending order,
    // so Ann stands above Zed although she came later.
    Group("同事").sortSetting = kSortByName + 8;  // descending by name
    Online({.name = "Amy", .localGroup = "同事"});
    Online({.name = "Cat", .localGroup = "同事"});
    Online({.name = "Bob", .localGroup = "同事"});
    Online({.name = "Zed"});
    Online({.name = "Ann"});
    EXPECT_EQ(Shown(), (RowTexts{"*我的好友(2)", "  Ann", "  Zed", "*自己(0)", "*黑名单(0)", "*同事(3)",
                                 "  Cat", "  Bob", "  Amy"}));
    EXPECT_EQ(tree->FindGroupNode("同事")->image, kExpandedGroupImage);
}

// Entries in shuffled order land where a walk over the group would put them: in order, equal names
// after the ones already listed, and never past the next group's header.
TEST_F(BuddyTree, InsertionFindsTheGroupOrderAmongManyRows)
{
    Group("同事").sortSetting = kSortByName + 8;  // descending by name
    std::vector<int> order(120);
    for (int i = 0; i < 120; ++i)
        order[i] = i;
    // The fixed seed repeats the same insertion order on each run with the same library.
    std::mt19937 shuffle(14);
    std::shuffle(order.begin(), order.end(), shuffle);
    for (const int i : order) {
        // The 120 entries give 60 names, each used twice. The 20 names divisible by 3 put 40
        // buddies into 我的好友, and the other 40 names put 80 into 同事.
        const int name = i / 2;  // every name twice, in one group
        // Starting at 100 keeps all numbers three digits long, so text order equals number order.
        Online({.name = "N" + std::to_string(100 + name), .host = "H" + std::to_string(i % 2),
                .localGroup = name % 3 ? "同事" : "我的好友"});
    }
    const RowTexts rows = Shown();
    // A label that is not found gives the row count, which the position checks below reject.
    const auto header = [&](const std::string& label) {
        return static_cast<int>(std::find(rows.begin(), rows.end(), label) - rows.begin());
    };
    const int friends = header("*我的好友(40)");
    const int self = header("*自己(0)");
    const int colleagues = header("*同事(80)");
    ASSERT_EQ(friends, 0);
    // Row 0 is the first header and rows 1 to 40 its buddies, so 自己 stands at 41, 黑名单 at 42 and 同事
    // at 43; with its 80 buddies that makes 124 rows.
    ASSERT_EQ(self, 41);
    ASSERT_EQ(colleagues, 43);
    ASSERT_EQ(static_cast<int>(rows.size()), 124);
    EXPECT_TRUE(std::is_sorted(rows.begin() + 1, rows.begin() + self));
    EXPECT_TRUE(std::is_sorted(rows.begin() + colleagues + 1, rows.end(), std::greater<>()));
    // The two buddies of one name stand together, first the one that the host name puts first.
    for (HTREEITEM row = tree->GetNextItem(tree->FindGroupNode("同事")); row != nullptr;) {
        // The rows are taken two at a time up to the end of the tree, which works because 同事 is
        // the last group and holds an even number of buddies.
        HTREEITEM twin = tree->GetNextItem(row);
        ASSERT_NE(twin, nullptr);
        const auto* a = reinterpret_cast<const BuddyRecord*>(tree->GetItemData(row));
        const auto* b = reinterpret_cast<const BuddyRecord*>(tree->GetItemData(twin));
        EXPECT_STREQ(a->displayName, b->displayName);
        // Descending order turns the host tie-break round as well, so H1 stands before H0.
        EXPECT_GT(std::string(a->hostName), std::string(b->hostName)) << a->displayName;
        row = tree->GetNextItem(twin);
    }
}

TEST_F(BuddyTree, CollapsedGroupCountsWithoutRowsAndExpandsToItsOnlineBuddies)
{
    // TRUE addresses one of the user's own groups; the automatic groups are toggled with FALSE.
    tree->ToggleGroup("同事", TRUE);
    EXPECT_EQ(Group("同事").collapsed, 1);
    BuddyRecord* amy = Online({.name = "Amy", .localGroup = "同事"});
    Online({.name = "Bob", .localGroup = "同事"});
    BuddyRecord* cat = Online({.name = "Cat", .localGroup = "同事"});
    Leave(amy);  // a buddy without a row still lowers the count
    EXPECT_EQ(Shown(), (RowTexts{"*我的好友(0)", "*自己(0)", "*黑名单(0)", "*同事(2)"}));
    EXPECT_EQ(tree->FindGroupNode("同事")->image, kCollapsedGroupImage);

    // Rows that were never inserted have to appear now: Bob and Cat are still in the host list,
    // while Amy has left it.
    tree->ToggleGroup("同事", TRUE);
    EXPECT_EQ(Shown(), (RowTexts{"*我的好友(0)", "*自己(0)", "*黑名单(0)", "*同事(2)", "  Bob", "  Cat"}));
    EXPECT_EQ(tree->FindGroupNode("同事")->image, kExpandedGroupImage);
    tree->ToggleGroup("同事", TRUE);
    EXPECT_EQ(Shown().back(), "*同事(2)");
    Leave(cat);
    EXPECT_EQ(Shown().back(), "*同事(1)");
}

TEST_F(BuddyTree, AutomaticGroupsNewestFirstAndCountedUnderMyFriends)
{
    settings.MyFriendsAutoGroup = 1;
    // The reset rebuilds the headers under the new setting before any buddy arrives.
    tree->ResetGroups(TRUE);
    Online({.name = "Amy", .peerGroup = "Sales"});
    Online({.name = "Bob", .peerGroup = ""});
    // Bob's group came after Sales and so stands above it. An empty peer group gets a header text
    // of its own, and both buddies count under 我的好友.
    EXPECT_EQ(Shown(), (RowTexts{"*我的好友(2)", "对方未分组好友(1)", "  Bob", "Sales(1)", "  Amy",
                                 "*自己(0)", "*黑名单(0)", "*同事(0)"}));
    // Automatic groups are looked up by name plus a mark, so the group with the empty name is
    // found by the mark alone.
    EXPECT_NE(tree->FindGroupNode(std::string(kAutoGroupMark)), nullptr);

    // The last buddy of an automatic group takes its header along; the others keep counting.
    Leave(records[0].get());
    Online({.name = "Cid", .peerGroup = ""});
    EXPECT_EQ(Shown(), (RowTexts{"*我的好友(2)", "对方未分组好友(2)", "  Bob", "  Cid", "*自己(0)",
                                 "*黑名单(0)", "*同事(0)"}));
    EXPECT_EQ(tree->FindAutoGroup("Sales"), nullptr);
    EXPECT_EQ(tree->FindAutoGroup("")->memberCount, 2);
}

TEST_F(BuddyTree, ABuddyWhoseRecordTookNewGroupsLeavesTheOldOnes)
{
    // The engine fills the record with what the peer announces before it takes the old row out.
    settings.MyFriendsAutoGroup = 1;
    tree->ResetGroups(TRUE);
    Online({.name = "Amy"});
    BuddyRecord* bob = Online({.name = "Bob"});
    std::strcpy(bob->peerGroup, "Sales");
    // The record already says Sales, so the old group cannot be read from it; the unnamed group
    // must still drop from 2 to 1.
    tree->RemoveBuddy(bob);
    tree->AddBuddy(bob, 1, panel.GetTreeInsertAfter(bob), TRUE, TRUE, FALSE);
    EXPECT_EQ(Shown(), (RowTexts{"*我的好友(2)", "Sales(1)", "  Bob", "对方未分组好友(1)", "  Amy", "*自己(0)",
                                 "*黑名单(0)", "*同事(0)"}));
    // The same when the memo group changed the local group.
    std::strcpy(bob->localGroup, "同事");
    tree->RemoveBuddy(bob);
    tree->AddBuddy(bob, 1, panel.GetTreeInsertAfter(bob), TRUE, TRUE, FALSE);
    EXPECT_EQ(Shown(), (RowTexts{"*我的好友(1)", "对方未分组好友(1)", "  Amy", "*自己(0)", "*黑名单(0)",
                                 "*同事(1)", "  Bob"}));
}

TEST_F(BuddyTree, FoldingMyFriendsRemovesAndRebuildsTheAutomaticGroups)
{
    settings.MyFriendsAutoGroup = 1;
    tree->ResetGroups(TRUE);
    Online({.name = "Amy", .peerGroup = "Sales"});
    Online({.name = "Bob", .peerGroup = "Dev"});
    Online({.name = "Cat", .peerGroup = "Sales"});
    // Dan announces Sales too but belongs to 同事, so he stays visible when 我的好友 folds and Sales
    // counts 2, not 3.
    Online({.name = "Dan", .peerGroup = "Sales", .localGroup = "同事"});

    tree->ToggleGroup("我的好友", TRUE);
    EXPECT_EQ(Shown(), (RowTexts{"*我的好友(3)", "*自己(0)", "*黑名单(0)", "*同事(1)", "  Dan"}));
    EXPECT_EQ(tree->FindAutoGroup("Sales"), nullptr);

    tree->ToggleGroup("我的好友", TRUE);
    EXPECT_EQ(Group("我的好友").memberCount, 3);
    const RowTexts rows = Shown();
    EXPECT_EQ(rows.front(), "*我的好友(3)");
    // Counting the labels leaves the order of the rebuilt groups open.
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "Sales(2)"), 1);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "Dev(1)"), 1);
    // Four own headers, two automatic ones and four buddies.
    EXPECT_EQ(rows.size(), 10u);
}

TEST_F(BuddyTree, FoldingAnAutomaticGroupIsRemembered)
{
    settings.MyFriendsAutoGroup = 1;
    tree->ResetGroups(TRUE);
    Online({.name = "Amy", .peerGroup = "Sales"});
    tree->ToggleGroup("Sales", FALSE);
    EXPECT_EQ(settings.ObjectGroupStatus["Sales"], "1");
    EXPECT_EQ(tree->FindGroupNode(std::string("Sales") + kAutoGroupMark)->image, kCollapsedGroupImage);
    // A buddy who joins a folded automatic group raises its count but gets no row.
    Online({.name = "Bob", .peerGroup = "Sales"});
    EXPECT_EQ(Shown(), (RowTexts{"*我的好友(2)", "Sales(2)", "*自己(0)", "*黑名单(0)", "*同事(0)"}));

    tree->ToggleGroup("Sales", FALSE);
    EXPECT_EQ(settings.ObjectGroupStatus["Sales"], "0");
    EXPECT_EQ(Shown(),
              (RowTexts{"*我的好友(2)", "Sales(2)", "  Amy", "  Bob", "*自己(0)", "*黑名单(0)", "*同事(0)"}));
}

TEST_F(BuddyTree, ResetKeepsOrClearsTheCounts)
{
    Online({.name = "Amy", .localGroup = "同事"});
    // FALSE removes the buddy rows but keeps the counts; TRUE also sets them to zero.
    tree->ResetGroups(FALSE);
    EXPECT_EQ(Shown(), (RowTexts{"*我的好友(0)", "*自己(0)", "*黑名单(0)", "*同事(1)"}));
    tree->ResetGroups(TRUE);
    EXPECT_EQ(Shown().back(), "*同事(0)");
}

TEST_F(BuddyTree, MovedBuddyKeepsItsImageAndBothCountsFollow)
{
    BuddyRecord* amy = Online({.name = "Amy"});
    // An image other than the 1 that Online passes, so a move that fell back to that value would
    // show.
    tree->SetBuddyImage(amy, 7);
    std::strcpy(amy->localGroup, "同事");
    // The record already names the new group, so the old one has to be passed for its count to go
    // down.
    tree->MoveBuddy(amy, "我的好友");
    EXPECT_EQ(Shown(), (RowTexts{"*我的好友(0)", "*自己(0)", "*黑名单(0)", "*同事(1)", "  Amy"}));
    EXPECT_EQ(tree->GetNextItem(tree->FindGroupNode("同事"))->image, 7);
}

TEST_F(BuddyTree, BuddyOfAGroupWithoutHeaderGetsOneAtTheEnd)
{
    // 新组 is not among the four groups of the fixture's settings, so adding the buddy has to create
    // the header, after the existing ones.
    Online({.name = "Amy", .localGroup = "新组"});
    EXPECT_EQ(Shown(), (RowTexts{"*我的好友(0)", "*自己(0)", "*黑名单(0)", "*同事(0)", "*新组(0)", "  Amy"}));
}

TEST_F(BuddyTree, WithoutSettingsNothingHappens)
{
    tree->m_pSettings = nullptr;
    // A local record is enough, because no row may be created that would point to it.
    BuddyRecord amy = MakeBuddy({.name = "Amy"});
    tree->AddBuddy(&amy, 1, nullptr, TRUE, TRUE, FALSE);
    tree->AddBuddy(nullptr, 1, nullptr, TRUE, TRUE, FALSE);
    tree->RemoveBuddy(nullptr);
    tree->ToggleGroup("我的好友", TRUE);
    EXPECT_EQ(Shown(), (RowTexts{"*我的好友(0)", "*自己(0)", "*黑名单(0)", "*同事(0)"}));
}

}  // namespace
