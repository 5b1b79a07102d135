#include "net/buddy_identity.h"

#include "common/settings.h"
#include "common/string_helpers.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char kBuddyMac[] = "00AA11BB22CC";
constexpr char kBuddyAt[] = "198.18.0.5";

DWORD Address(const char* dotted)
{
    return inet_addr(dotted);
}

BuddyRecord Claimant(const char* dotted, const char* nickname, const char* identity = kBuddyMac)
{
    BuddyRecord record;
    record.address = Address(dotted);
    CopyStringN(record.identity, identity, sizeof record.identity);
    CopyStringN(record.announcedNickname, nickname, sizeof record.announcedNickname);
    CopyStringN(record.displayName, nickname, sizeof record.displayName);
    return record;
}

void FileBuddy(CSettings& settings)
{
    settings.memoNickNames[kBuddyMac] = "老王";
    settings.memoGroupNames[kBuddyMac] = "同事";
    settings.memoAddresses[kBuddyMac] = kBuddyAt;
}

// The memo name and group show on the host at the address where the user filed it; a host that
// announces the same MAC text elsewhere shows what it announced, and so does every host announcing an
// entry stored without an address.
TEST(BuddyIdentity, MemoEntriesHoldAtTheirAddressOnly)
{
    CSettings settings;
    FileBuddy(settings);
    settings.memoNickNames["0011223344FF"] = "旧的";  // stored before entries kept their address
    struct Case {
        const char* what;
        const char* at;
        const char* identity;
        MemoStanding standing;
        const char* shownAs;
        const char* group;
    } const cases[] = {
        {"the buddy at its address", kBuddyAt, kBuddyMac, MemoStanding::kHolds, "老王", "同事"},
        {"a copier of its MAC text", "198.18.0.66", kBuddyMac, MemoStanding::kClaims, "wang", "我的好友"},
        {"an entry without an address", "198.18.0.7", "0011223344FF", MemoStanding::kClaims, "wang",
         "我的好友"},
        {"a host nobody filed", "198.18.0.8", "0011223344EE", MemoStanding::kNone, "wang", "我的好友"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BuddyRecord record = Claimant(c.at, "wang", c.identity);
        EXPECT_EQ(MemoStandingOf(record, settings), c.standing);
        EXPECT_EQ(HasMemoEntry(record, settings), c.standing == MemoStanding::kHolds);
        ApplyMemoNamesAndGroups(record, settings, 0, "wang", 0);
        EXPECT_STREQ(record.displayName, c.shownAs);
        EXPECT_STREQ(record.localGroup, c.group);
        ApplyMemoEntries(record, settings);
        EXPECT_STREQ(record.displayName, c.shownAs);
    }
}

// An entry stored without an address is placed where this machine's ARP cache puts its MAC text:
// copiers elsewhere, an address whose hardware differs, and entries already placed stay as they are.
TEST(BuddyIdentity, AnEntryStoredWithoutAnAddressIsPlacedWhereTheHardwareAddressIs)
{
    CSettings settings;
    FileBuddy(settings);
    settings.memoNickNames["0011223344FF"] = "旧的";
    const std::vector<ArpEntry> arp = {{Address("198.18.0.7"), {0x00, 0x11, 0x22, 0x33, 0x44, 0xFF}},
                                       {Address("198.18.0.9"), {0x00, 0x11, 0x22, 0x33, 0x44, 0x01}},
                                       {Address("198.18.0.66"), {0x00, 0xAA, 0x11, 0xBB, 0x22, 0xCC}}};
    struct Case {
        const char* what;
        const char* at;
        const char* identity;
        bool placed;
    } const cases[] = {
        {"a copier at an address with other hardware", "198.18.0.9", "0011223344FF", false},
        {"an address the cache does not know", "198.18.0.10", "0011223344FF", false},
        {"an entry placed already, even where the cache agrees", "198.18.0.66", kBuddyMac, false},
        {"the host whose hardware it is", "198.18.0.7", "0011223344FF", true},
        {"a copier once it is placed", "198.18.0.9", "0011223344FF", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BuddyRecord record = Claimant(c.at, "wang", c.identity);
        EXPECT_EQ(PlaceMemoEntriesByHardwareAddress(record, settings, arp), c.placed);
    }
    EXPECT_EQ(settings.memoAddresses["0011223344FF"], "198.18.0.7");
    EXPECT_EQ(settings.memoAddresses[kBuddyMac], kBuddyAt);
    EXPECT_TRUE(HasMemoEntry(Claimant("198.18.0.7", "wang", "0011223344FF"), settings));
}

// Writing to the buddy at a new address moves its entries there, and the old address then shows what
// it announces; a writer whose key differs from the one the buddy shows at its address is not the buddy.
TEST(BuddyIdentity, TheEntriesMoveWhereTheUserWritesUnlessTheKeysDiffer)
{
    CSettings settings;
    FileBuddy(settings);
    BuddyRecord old = Claimant(kBuddyAt, "wang");
    ApplyMemoEntries(old, settings);
    ASSERT_STREQ(old.displayName, "老王");

    BuddyRecord moved = Claimant("198.18.0.9", "wang");
    EXPECT_FALSE(BindMemoEntries(old, nullptr, settings));  // holds there already
    EXPECT_TRUE(BindMemoEntries(moved, &old, settings));    // no key known: the user's word holds
    EXPECT_EQ(MemoAddress(settings, kBuddyMac), Address("198.18.0.9"));
    EXPECT_TRUE(HasMemoEntry(moved, settings));
    ApplyMemoEntries(old, settings);
    EXPECT_STREQ(old.displayName, "wang");
    EXPECT_STREQ(old.localGroup, "我的好友");

    BYTE buddyKey[] = {1, 2, 3, 4}, otherKey[] = {1, 2, 3, 5};
    const auto withKey = [](BuddyRecord& record, BYTE* key) {
        record.peerModulus = key;
        record.peerModulusLength = 4;
        record.peerExponent = 65537;
    };
    BuddyRecord copier = Claimant("198.18.0.66", "wang"), again = Claimant("198.18.0.10", "wang");
    withKey(moved, buddyKey);
    withKey(copier, otherKey);
    withKey(again, buddyKey);
    EXPECT_FALSE(BindMemoEntries(copier, &moved, settings));
    EXPECT_EQ(MemoAddress(settings, kBuddyMac), Address("198.18.0.9"));
    EXPECT_TRUE(BindMemoEntries(again, &moved, settings));
    EXPECT_EQ(MemoAddress(settings, kBuddyMac), Address("198.18.0.10"));
    for (BuddyRecord* record : {&moved, &copier, &again})
        record->peerModulus = nullptr;  // the keys are the test's own
}

}  // namespace
