/*
 * Checks what the buddy panel's refills write into buddy records and rows. Each test puts buddies
 * online, seeds the memo maps in the settings, calls a refill and reads back names, identities and
 * rows. Memos are keyed by identity, so a buddy without one must first get its key, built from
 * address, user, host and a format setting.
 */
#include "common/ip_address_text.h"
#include "controls/user_list_ctrl.h"
#include "mainwnd/buddy_tree_fixture.h"
#include "net/list_update_count.h"
#include "net/local_address.h"

namespace {

class BuddyViewRefill : public BuddyTreeFixture {
protected:
    void SetUp() override
    {
        BuddyTreeFixture::SetUp();
        settings.MembersShowMode = 1;
    }
};

TEST_F(BuddyViewRefill, ABuddyWithoutIdentityGetsItsKeyAndTheMemoFiledUnderIt)
{
    BuddyRecord* amy = Online({.name = "Amy", .host = "PC1", .user = "amy", .ip = "198.18.0.40"});
    settings.broadcastAddresses[amy->address] = "198.18.0.40";
    const std::string key = BuildUserKey(amy->address, "amy", "PC1", settings.GetMacStryle_STR);
    settings.memoNickNames[key] = "艾米";
    settings.memoGroupNames[key] = "同事";
    settings.memoAddresses[key] = "198.18.0.40";
    // The counter is global and may not start at zero, so the refill is held to leaving it as
    // found.
    const int busy = ListUpdateCount;
    panel.RefillBuddyView(FALSE);
    EXPECT_EQ(std::string(amy->identity), key);
    EXPECT_EQ(std::string(amy->displayName), "艾米");
    // Amy was put online without a group; the group memo alone files her under 同事, which leaves
    // 我的好友 at 0.
    EXPECT_EQ(Shown(), (RowTexts{"*我的好友(0)", "*自己(0)", "*黑名单(0)", "*同事(1)", "  艾米"}));
    EXPECT_EQ(ListUpdateCount, busy);
    EXPECT_EQ(panel.m_bViewFilled, 1);
}

TEST_F(BuddyViewRefill, AKnownIdentityTakesChangedMemosOnlyWhenAskedTo)
{
    BuddyRecord* amy = Online({.name = "Amy"});
    // With the identity already set, the FALSE refill below keeps "Amy" although a memo exists;
    // TRUE applies it.
    std::strcpy(amy->identity, "001A2B3C4D5E");
    settings.memoNickNames["001A2B3C4D5E"] = "艾米";
    settings.memoAddresses["001A2B3C4D5E"] = FormatIpAddress(ntohl(amy->address));
    panel.RefillBuddyView(FALSE);
    EXPECT_EQ(std::string(amy->displayName), "Amy");
    panel.RefillBuddyView(TRUE);
    EXPECT_EQ(std::string(amy->displayName), "艾米");
}

// The list's re-sort and the list refill of the settings dialog go to the list even while the tree is
// shown; only the refill completes identities.
TEST_F(BuddyViewRefill, TheListAloneIsRefilledWhileTheTreeStaysAsItIs)
{
    auto* list = new CUserListCtrl(&panel);
    list->SetColumns(settings.ListColStryle_STR);
    panel.m_list = list;
    BuddyRecord* amy = Online({.name = "Amy", .host = "PC1", .user = "amy", .ip = "198.18.0.41"});
    BuddyRecord* bob = Online({.name = "Bob", .ip = "198.18.0.42"});
    // Bob already has an identity, so only Amy's is left for RefillBuddyList to complete.
    std::strcpy(bob->identity, "001A2B3C4D5E");
    settings.broadcastAddresses[amy->address] = "198.18.0.41";
    const RowTexts tree = Shown();
    const int busy = ListUpdateCount;

    panel.RefillList();
    EXPECT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(std::string(amy->identity), "");
    EXPECT_EQ(Shown(), tree);

    panel.RefillBuddyList();
    EXPECT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(std::string(amy->identity), BuildUserKey(amy->address, "amy", "PC1", settings.GetMacStryle_STR));
    EXPECT_EQ(Shown(), tree);
    EXPECT_EQ(ListUpdateCount, busy);
    EXPECT_EQ(panel.m_bViewFilled, 1);
}

}  // namespace
