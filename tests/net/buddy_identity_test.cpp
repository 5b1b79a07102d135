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

BuddyRecord Claimant(const char* dotted, const char* nickname, const char* identity = kBuddyMac, int port = 2425)
{
    BuddyRecord record;
    record.address = Address(dotted);
    record.port = htons(static_cast<std::uint16_t>(port));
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

// The memo name and group show on the host at the address and port where the user filed it (an entry
// stored without a port holds at the usual one); a host that announces the same MAC text elsewhere,
// another port of the buddy's address included, shows what it announced with the sign of a claimant,
// and so does every host announcing an entry stored without an address.
TEST(BuddyIdentity, MemoEntriesHoldAtTheirAddressAndPortOnly)
{
    CSettings settings;
    FileBuddy(settings);
    settings.memoNickNames["0011223344FF"] = "旧的";  // stored before entries kept their address
    settings.memoNickNames["0011223344DD"] = "换了端口的";
    settings.memoAddresses["0011223344DD"] = "198.18.0.9";
    settings.memoPorts["0011223344DD"] = "2426";
    struct Case {
        const char* what;
        const char* at;
        int port;
        const char* identity;
        MemoStanding standing;
        const char* shownAs;
        const char* group;
        const char* sign;
    } const cases[] = {
        {"the buddy at its address", kBuddyAt, 2425, kBuddyMac, MemoStanding::kHolds, "老王", "同事", ""},
        {"another port of its address", kBuddyAt, 2426, kBuddyMac, MemoStanding::kClaims, "wang", "我的好友",
         "自称好友老王"},
        {"a copier of its MAC text", "198.18.0.66", 2425, kBuddyMac, MemoStanding::kClaims, "wang", "我的好友",
         "自称好友老王"},
        {"an entry without an address", "198.18.0.7", 2425, "0011223344FF", MemoStanding::kClaims, "wang",
         "我的好友", "自称好友旧的"},
        {"an entry given at another port", "198.18.0.9", 2426, "0011223344DD", MemoStanding::kHolds,
         "换了端口的", "我的好友", ""},
        {"the usual port where another was given", "198.18.0.9", 2425, "0011223344DD", MemoStanding::kClaims,
         "wang", "我的好友", "自称好友换了端口的"},
        {"a host nobody filed", "198.18.0.8", 2425, "0011223344EE", MemoStanding::kNone, "wang", "我的好友", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BuddyRecord record = Claimant(c.at, "wang", c.identity, c.port);
        EXPECT_EQ(MemoStandingOf(record, settings), c.standing);
        EXPECT_EQ(HasMemoEntry(record, settings), c.standing == MemoStanding::kHolds);
        EXPECT_EQ(ClaimSign(record, settings), c.sign);
        ApplyMemoNamesAndGroups(record, settings, 0, "wang", 0);
        EXPECT_STREQ(record.displayName, c.shownAs);
        EXPECT_STREQ(record.localGroup, c.group);
        ApplyMemoEntries(record, settings);
        EXPECT_STREQ(record.displayName, c.shownAs);
    }
}

// What the program may offer the user as the buddy come back elsewhere, never deciding: an entry stored
// without an address, a mark whose holder is gone, or this machine's ARP cache showing the identity as
// the claimant's hardware address. A claimant with none of these, the holder itself and a host nobody
// filed are offered nothing.
TEST(BuddyIdentity, ClaimantsAreOfferedOnlyOnAHint)
{
    CSettings settings;
    FileBuddy(settings);
    settings.memoNickNames["0011223344FF"] = "旧的";
    const std::vector<ArpEntry> arp = {{Address("198.18.0.66"), {0x00, 0xAA, 0x11, 0xBB, 0x22, 0xCC}},
                                       {Address("198.18.0.67"), {0x00, 0xAA, 0x11, 0xBB, 0x22, 0x01}}};
    struct Case {
        const char* what;
        const char* at;
        const char* identity;
        bool holderLeft;
        MoveHint hint;
    } const cases[] = {
        {"a claimant while the buddy answers", "198.18.0.68", kBuddyMac, false, MoveHint::kNone},
        {"a claimant whose hardware differs", "198.18.0.67", kBuddyMac, false, MoveHint::kNone},
        {"a claimant with the buddy's hardware address", "198.18.0.66", kBuddyMac, false,
         MoveHint::kHardwareAddress},
        {"a claimant once the buddy left", "198.18.0.68", kBuddyMac, true, MoveHint::kHolderGone},
        {"the buddy itself", kBuddyAt, kBuddyMac, true, MoveHint::kNone},
        {"an entry stored without an address", "198.18.0.7", "0011223344FF", false, MoveHint::kUnplaced},
        {"a host nobody filed", "198.18.0.7", "0011223344EE", true, MoveHint::kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LikelyMoveOf(Claimant(c.at, "wang", c.identity), settings, c.holderLeft, arp), c.hint);
    }
    // Offering moves nothing.
    EXPECT_EQ(settings.memoAddresses.count("0011223344FF"), 0u);
    EXPECT_EQ(MemoPlaceOf(settings, kBuddyMac).address, Address(kBuddyAt));
}

// Only the user moves a mark: filing a host or moving the mark to it holds it at that address and
// port, the old holder then shows what it announces; removing the entries forgets their place.
TEST(BuddyIdentity, TheUserMovesTheMarkWithItsNameAndGroup)
{
    CSettings settings;
    FileBuddy(settings);
    BuddyRecord old = Claimant(kBuddyAt, "wang");
    ApplyMemoEntries(old, settings);
    ASSERT_STREQ(old.displayName, "老王");

    BuddyRecord moved = Claimant("198.18.0.9", "wang", kBuddyMac, 2426);
    MarkHostAt(moved, kBuddyMac, settings);
    EXPECT_EQ(settings.memoAddresses[kBuddyMac], "198.18.0.9");
    EXPECT_EQ(settings.memoPorts[kBuddyMac], "2426");
    EXPECT_TRUE(HasMemoEntry(moved, settings));
    ApplyMemoNamesAndGroups(moved, settings, 0, "wang", 0);
    EXPECT_STREQ(moved.displayName, "老王");
    EXPECT_STREQ(moved.localGroup, "同事");
    ApplyMemoEntries(old, settings);
    EXPECT_STREQ(old.displayName, "wang");
    EXPECT_STREQ(old.localGroup, "我的好友");
    EXPECT_EQ(ClaimSign(old, settings), "自称好友老王");

    settings.memoNickNames.erase(kBuddyMac);
    settings.memoGroupNames.erase(kBuddyMac);
    ForgetUnmarkedPlaces(settings);
    EXPECT_TRUE(settings.memoAddresses.empty());
    EXPECT_TRUE(settings.memoPorts.empty());
}

}  // namespace
