// Who may speak for a group room, and the invitations that wait for the user: the rules alone.
#include "groups/group_member_trust.h"
#include "groups/pending_invitations.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// The first octet sits in the lowest byte, as an IPv4 address in network order reads on a
// little-endian machine: c6 12 00 07 is 198.18.0.7. Arithmetic on these values therefore changes
// octets from the left end of the dotted form.
constexpr DWORD kHere = 0x070012c6;   // 198.18.0.7
constexpr DWORD kThere = 0x090012c6;  // 198.18.0.9

// The reference room that cases are measured against. Its modified date of 46001.0 lies between
// the 46000.0 and 46002.0 used below for an older and a newer copy. Tests change single fields of
// a fresh room, so a differing verdict can be put down to that one field.
GroupRecord Room(const char* owner = "老王(AABBCCDDEE01)", double modified = 46001.0)
{
    GroupRecord record;
    record.id = 0x2a;
    std::strcpy(record.name, "研发群");
    std::strcpy(record.owner, owner);
    // The long fraction matters: a double near 46000 still resolves steps of about 7e-12, so the
    // copy test can shift this value by 1e-9 and expect a mismatch.
    record.created = 46000.123456789;
    record.modified = modified;
    return record;
}

}  // namespace

TEST(GroupMemberTrustTest, TheOwnersKeyIsTheOwnerFieldWithoutItsNicknameAndParentheses)
{
    // The nickname is what stands before the first "(". In "AB(ABCCDDEE0101)" it is "AB"; dropping
    // it wherever it occurs leaves "(CCDDEE0101)", and without parentheses "CCDDEE0101", so a key
    // that contains the nickname comes out shortened. An empty nickname, as in "(AABBCCDDEE01)",
    // takes nothing from the key.
    const struct {
        const char* owner;
        const char* key;
    } cases[] = {
        {"老王(AABBCCDDEE01)", "AABBCCDDEE01"},
        {"AABBCCDDEE01", "AABBCCDDEE01"},  // no "(": the whole field
        {"(AABBCCDDEE01)", "AABBCCDDEE01"},
        {"AB(ABCCDDEE0101)", "CCDDEE0101"},  // every occurrence of the nickname goes
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.owner);
        EXPECT_EQ(OwnerMemberKey(Room(c.owner)), c.key);
    }
}

TEST(GroupMemberTrustTest, ACopyShowsTheRoomOnlyWithItsIdOwnerAndCreationTime)
{
    // Name, notice and modified date may differ, since those are what a newer copy brings. Id,
    // owner and creation time identify the room and must match exactly; a creation time of 0.0 is
    // no wildcard.
    const struct {
        const char* change;
        std::function<void(GroupRecord&)> apply;
        bool shows;
    } cases[] = {
        {"none", [](GroupRecord&) {}, true},
        {"newer name, notice and date", [](GroupRecord& r) {
             std::strcpy(r.name, "新名字");
             std::strcpy(r.notice, "公告");
             r.modified += 1;
         }, true},
        {"another id", [](GroupRecord& r) { r.id = 0x2b; }, false},
        {"another owner", [](GroupRecord& r) { std::strcpy(r.owner, "路人(AABBCCDDEE09)"); }, false},
        {"created a moment later", [](GroupRecord& r) { r.created += 1e-9; }, false},
        {"created unknown", [](GroupRecord& r) { r.created = 0.0; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        GroupRecord copy = Room();
        // The change goes to the copy alone; the other side of the comparison is a fresh,
        // unchanged room.
        c.apply(copy);
        EXPECT_EQ(IsCopyOfRoom(Room(), copy), c.shows);
    }
}

TEST(GroupMemberTrustTest, OnlyTheOwnersNewerCopyIsTakenOnlyMembersAreAnsweredAndAnUnvouchedOwnerAsks)
{
    using V = RecordCopyVerdict;
    // Three things decide a row: whether the owner field matches ours, whether the copy is newer,
    // older or equal by its modified date, and who sent it. A foreign owner field outweighs the
    // sender, even when the owner sends it. An older copy is answered for the owner or a member,
    // while equal dates need no action from anybody.
    const struct {
        double copyModified;
        const char* copyOwner;
        bool fromOwner, fromMember, unvouchedOwnerKey;
        V verdict;
    } cases[] = {
        {46002.0, "老王(AABBCCDDEE01)", true, true, false, V::kTake},
        {46002.0, "老王(AABBCCDDEE01)", true, false, false, V::kTake},
        {46002.0, "老王(AABBCCDDEE01)", false, true, false, V::kIgnore},   // a member's edit
        {46002.0, "老王(AABBCCDDEE01)", false, false, false, V::kIgnore},  // a stranger's
        {46002.0, "路人(AABBCCDDEE09)", true, true, false, V::kIgnore},    // the owner is never rewritten
        {46000.0, "老王(AABBCCDDEE01)", false, true, false, V::kAnswerWithOurs},
        {46000.0, "老王(AABBCCDDEE01)", true, false, false, V::kAnswerWithOurs},
        {46000.0, "老王(AABBCCDDEE01)", false, false, false, V::kIgnore},  // nothing told to strangers
        {46001.0, "老王(AABBCCDDEE01)", true, true, false, V::kIgnore},    // equal dates
        // The owner's key while nobody vouched for it: a newer change is only asked about.
        {46002.0, "老王(AABBCCDDEE01)", false, false, true, V::kRequest},
        {46002.0, "老王(AABBCCDDEE01)", false, true, true, V::kRequest},
        {46002.0, "路人(AABBCCDDEE09)", false, true, true, V::kIgnore},
        {46001.0, "老王(AABBCCDDEE01)", false, true, true, V::kIgnore},
        {46000.0, "老王(AABBCCDDEE01)", false, true, true, V::kAnswerWithOurs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.copyModified << " " << c.copyOwner << " owner " << c.fromOwner
                                        << " member " << c.fromMember << " unvouched " << c.unvouchedOwnerKey);
        // Our record comes first and the received copy second. Room takes the owner before the
        // date, the reverse of the column order in the table.
        EXPECT_EQ(JudgeRecordCopy(Room(), Room(c.copyOwner, c.copyModified), c.fromOwner, c.fromMember,
                                  c.unvouchedOwnerKey),
                  c.verdict);
    }
}

TEST(GroupMemberTrustTest, OnlyThisProgramOrTheOwnerRemovesOthersOnlyAsk)
{
    using V = RemovalVerdict;
    // A removal made here applies whether or not the sender is listed. One from the owner applies
    // only while listed is set; a listed sender who is not the owner gets no further than a
    // request, and an unlisted one is ignored.
    const struct {
        bool madeHere, fromOwner, listed;
        V verdict;
    } cases[] = {
        {true, false, true, V::kApply},   {true, false, false, V::kApply},  {false, true, true, V::kApply},
        {false, false, true, V::kRequest}, {false, true, false, V::kIgnore}, {false, false, false, V::kIgnore},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.madeHere << c.fromOwner << c.listed);
        EXPECT_EQ(JudgeRemoval(c.madeHere, c.fromOwner, c.listed), c.verdict);
    }
}

TEST(GroupMemberTrustTest, AKeySpeaksFromItsTieOrItsOnlyListingAndFromNeitherOfTwo)
{
    constexpr DWORD kElse = 0x0a0012c6;  // 198.18.0.10
    // An empty optional, so that the rows with no tie can say so by name; the loop below then
    // skips Tie for them.
    const std::optional<KeyTie> untied;
    // A vouched tie settles the matter: the key speaks from that address whatever the listings
    // say, and from no other, even one that alone lists it. A shown tie is weaker and fails as
    // soon as a second host lists the key. With the shown host gone from the listings, a sole
    // other listing may speak, but it does not count as tied. Listing one address twice, {kHere,
    // kHere}, still counts as a single host.
    const struct {
        const char* what;
        std::optional<KeyTie> tie;  // at kHere
        std::vector<DWORD> listedAt;
        DWORD from;
        bool speaks, tied;
    } cases[] = {
        {"vouched here", KeyTie::kVouched, {}, kHere, true, true},
        {"vouched here, another host lists it", KeyTie::kVouched, {kHere, kThere}, kHere, true, true},
        {"vouched here, from the other host", KeyTie::kVouched, {kThere}, kThere, false, false},
        {"shown here", KeyTie::kShown, {kHere}, kHere, true, true},
        {"shown here, another host lists it too", KeyTie::kShown, {kHere, kThere}, kHere, false, false},
        {"shown here, from the other host", KeyTie::kShown, {kHere, kThere}, kThere, false, false},
        {"shown here, gone, listed elsewhere alone", KeyTie::kShown, {kThere}, kThere, true, false},
        {"untied, listed here alone", untied, {kHere, kHere}, kHere, true, false},
        {"untied, listed at two", untied, {kThere, kHere}, kHere, false, false},
        {"untied, listed elsewhere", untied, {kElse}, kHere, false, false},
        {"untied, listed nowhere", untied, {}, kHere, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new object for each row keeps a tie from one case out of the next.
        GroupMemberTrust trust;
        if (c.tie) trust.Tie("AABBCCDDEE01", kHere, *c.tie);
        EXPECT_EQ(trust.SpeaksAs("AABBCCDDEE01", c.from, c.listedAt), c.speaks);
        EXPECT_EQ(trust.TiedAt("AABBCCDDEE01", c.from, c.listedAt), c.tied);
        // An empty optional compares unequal to kVouched, so untied rows expect false here just as
        // shown ones do.
        EXPECT_EQ(trust.VouchedAt("AABBCCDDEE01", c.from), c.tie == KeyTie::kVouched && c.from == kHere);
        // An empty key may not speak even from an address that is listed alone.
        EXPECT_FALSE(trust.SpeaksAs("", c.from, c.listedAt));
    }
}

TEST(GroupMemberTrustTest, AVouchedTieReplacesAShownOneAndTheFirstVouchedTieHolds)
{
    GroupMemberTrust trust;
    // The order of the four calls is the test: the vouched tie at kHere displaces the shown one at
    // kThere, and neither a later vouched nor a later shown tie at kThere moves it back.
    trust.Tie("AABBCCDDEE01", kThere, KeyTie::kShown);
    trust.Tie("AABBCCDDEE01", kHere, KeyTie::kVouched);
    trust.Tie("AABBCCDDEE01", kThere, KeyTie::kVouched);
    trust.Tie("AABBCCDDEE01", kThere, KeyTie::kShown);
    EXPECT_TRUE(trust.VouchedAt("AABBCCDDEE01", kHere));
    // The sole listing at kThere would let an untied key speak from there; the vouched tie at
    // kHere is what forbids it.
    EXPECT_FALSE(trust.SpeaksAs("AABBCCDDEE01", kThere, {kThere}));
    EXPECT_FALSE(trust.Vouched("AABBCCDDEE02"));
}

TEST(GroupMemberTrustTest, AnInvitedHostAndTheProgramsOwnRemovalAreExpectedOncePerRoom)
{
    // An expectation is used up by the first Take that matches it. A Take with another room or
    // host returns false and leaves it in place, which is why the mismatches are tried before the
    // match.
    GroupMemberTrust trust;
    trust.ExpectOwnRemoval(0x2a);
    EXPECT_FALSE(trust.TakeOwnRemoval(0x2b));
    EXPECT_TRUE(trust.TakeOwnRemoval(0x2a));
    EXPECT_FALSE(trust.TakeOwnRemoval(0x2a));
    trust.ExpectInvitee(0x2a, kHere);
    // Expecting the same host twice for one room leaves a single expectation, so the second
    // matching Take further down must fail.
    trust.ExpectInvitee(0x2a, kHere);
    EXPECT_FALSE(trust.TakeInvitee(0x2a, kThere));
    EXPECT_FALSE(trust.TakeInvitee(0x2b, kHere));
    EXPECT_TRUE(trust.TakeInvitee(0x2a, kHere));
    EXPECT_FALSE(trust.TakeInvitee(0x2a, kHere));
}

namespace {

// Only room id, sender and name vary. The key is the same in all of these, so the bounds tested
// below are seen to count by sender address and not by key.
PendingInvitation Invitation(DWORD groupId, DWORD sender, const char* name = "研发群")
{
    PendingInvitation invitation{Room(), "AABBCCDDEE01", sender};
    invitation.record.id = groupId;
    std::strcpy(invitation.record.name, name);
    return invitation;
}

// Keeps the order of Waiting() and any repeated ids, so a test can check arrival order and two
// invitations to one room at once.
std::vector<DWORD> WaitingIds(const PendingInvitations& invitations)
{
    std::vector<DWORD> ids;
    for (const PendingInvitation& waiting : invitations.Waiting()) ids.push_back(waiting.record.id);
    return ids;
}

}  // namespace

TEST(PendingInvitationsTest, OneWaitsPerRoomAndSenderAndEachKeptOneIsTold)
{
    using Added = PendingInvitations::Added;
    PendingInvitations invitations;
    EXPECT_EQ(invitations.Add(Invitation(1, kHere), SourceClass::kListed).added, Added::kToTell);
    // A repeat from the same sender for the same room updates the waiting entry where it stands:
    // the new name shows up at index 0 below, and the order stays 1, 2, 1.
    EXPECT_EQ(invitations.Add(Invitation(1, kHere, "改名"), SourceClass::kListed).added,
              Added::kRepeat);  // untold
    EXPECT_EQ(invitations.Add(Invitation(2, kHere), SourceClass::kListed).added, Added::kToTell);
    EXPECT_EQ(invitations.Add(Invitation(1, kThere), SourceClass::kListed).added,
              Added::kToTell);  // the same room
    EXPECT_EQ(WaitingIds(invitations), (std::vector<DWORD>{1, 2, 1}));
    EXPECT_STREQ(invitations.Waiting()[0].record.name, "改名");

    // Two invitations to room 1 wait at this point, and Take, which is given only the room id,
    // hands out the earlier one.
    const std::optional<PendingInvitation> taken = invitations.Take(1);
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->senderAddress, kHere);
    EXPECT_FALSE(invitations.Take(7).has_value());

    invitations.Clear();
    EXPECT_TRUE(invitations.Waiting().empty());
    // After Clear the same room and sender count as new again and are to be told, not treated as a
    // repeat.
    EXPECT_EQ(invitations.Add(Invitation(1, kHere), SourceClass::kListed).added, Added::kToTell);
    // Neither the repeat, nor Take, nor Clear counts as a drop; only an invitation that has to
    // give way to the bounds does.
    EXPECT_TRUE(invitations.TakeDrops().Empty());
}

// However many strangers invite, and however often one sender does, the invitations kept stay within
// their bounds, and a buddy's invitation stays.
TEST(PendingInvitationsTest, AFloodStaysInItsBoundsAndNeverPushesOutABuddysInvitation)
{
    PendingInvitations invitations;
    ASSERT_EQ(invitations.Add(Invitation(1, kThere), SourceClass::kMarked).added,
              PendingInvitations::Added::kToTell);
    // Shifting i by 8 leaves the lowest byte alone and gives each stranger an address of its own,
    // so the per-address bound stays out of play. The largest step, 20000 << 8, does not reach the
    // top byte, so no stranger shares kThere, which ends in 9 where these end in 7.
    for (DWORD i = 2; i <= 20000; ++i) invitations.Add(Invitation(i, kHere + (i << 8)), SourceClass::kStranger);
    EXPECT_EQ(invitations.Waiting().size(), 1 + PendingInvitations::kBounds.strangers);
    // Every one not kept is counted, with its sender; the first to make way is the first that came
    // once the strangers' part was half full.
    const SourceDrops refused = invitations.TakeDrops();
    // The loop offers ids 2 to 20000, which is 19999 invitations; those not among the kept
    // strangers must all be counted.
    EXPECT_EQ(refused.items, static_cast<int>(20000 - 1 - PendingInvitations::kBounds.strangers));
    // Ids start at 2, so the first half of the strangers' part is filled by ids 2 to strangers / 2
    // + 1. The next id, strangers / 2 + 2, is the first to be dropped, and its address is built
    // the same way as in the loop.
    EXPECT_EQ(refused.from.front(), kHere + ((PendingInvitations::kBounds.strangers / 2 + 2) << 8));
    const std::optional<PendingInvitation> buddys = invitations.Take(1);
    ASSERT_TRUE(buddys.has_value());
    EXPECT_EQ(buddys->senderAddress, kThere);

    PendingInvitations fromOne;
    // The per-address bound holds for a listed sender too, not just for strangers.
    for (DWORD i = 1; i <= 20000; ++i) fromOne.Add(Invitation(i, kHere), SourceClass::kListed);
    EXPECT_EQ(fromOne.Waiting().size(), PendingInvitations::kBounds.perAddress);
}

// A sender's newer invitation pushes out its oldest: the one pushed out is handed back, so that its
// notice goes, and counted against its sender.
TEST(PendingInvitationsTest, WhatIsPushedOutIsHandedBackAndCountedWithItsSender)
{
    PendingInvitations invitations;
    const DWORD bound = static_cast<DWORD>(PendingInvitations::kBounds.perAddress);
    for (DWORD i = 1; i <= bound; ++i)
        EXPECT_TRUE(invitations.Add(Invitation(i, kHere), SourceClass::kStranger).pushedOut.empty());
    // Another address still has room while kHere is full, so this one pushes nothing out and no
    // drop is counted yet.
    invitations.Add(Invitation(50, kThere), SourceClass::kStranger);
    EXPECT_TRUE(invitations.TakeDrops().Empty());

    const PendingInvitations::Result result =
        invitations.Add(Invitation(bound + 1, kHere), SourceClass::kStranger);
    EXPECT_EQ(result.added, PendingInvitations::Added::kToTell);
    ASSERT_EQ(result.pushedOut.size(), 1u);
    EXPECT_EQ(result.pushedOut[0].record.id, 1u);
    EXPECT_EQ(result.pushedOut[0].senderAddress, kHere);
    // The entry pushed out no longer waits and cannot be taken later; the caller gets it only
    // through pushedOut.
    EXPECT_FALSE(invitations.Take(1).has_value());
    const SourceDrops dropped = invitations.TakeDrops();
    EXPECT_EQ(dropped.items, 1);
    EXPECT_EQ(dropped.from, std::vector<DWORD>{kHere});
    // TakeDrops empties the count as it returns it, so the same drop is not reported twice.
    EXPECT_TRUE(invitations.TakeDrops().Empty()) << "told once";
}
