// Claimants of a marked identity, as the engine meets them: offered in one notice on a hint, never
// given the mark, and moved to only by the user's click.
#include "common/settings.h"
#include "net/buddy_identity.h"
#include "net/engine_timers.h"
#include "net/mark_move_offers.h"
#include "net/place_checks.h"
#include "platform/clock.h"
#include "platform/key_fingerprint.h"
#include "support/engine_fixture.h"

#include <arpa/inet.h>
#include <string>

namespace {

using MarkClaimsTest = EngineTest;

constexpr char kBuddyMac[] = "00AA11BB22CC";

class MarkClaims : public MarkClaimsTest {
protected:
    void SetUp() override
    {
        MarkClaimsTest::SetUp();
        settings.memoNickNames[kBuddyMac] = "LiSi";
        settings.memoGroupNames[kBuddyMac] = "同事";
        settings.memoAddresses[kBuddyMac] = "198.18.0.5";
        settings.groupNameIndex["同事"] = "1";
    }
    void Announce(const char* dotted, const char* nickname, int port = 2425)
    {
        MsgPacket entry = PacketFrom(nickname, "pc", dotted, 0x03, nickname, nullptr, kBuddyMac);
        entry.port = htons(static_cast<u_short>(port));
        engine->OnAnsEntry(&entry);
    }
    void Leave(const char* dotted, const char* nickname)
    {
        const MsgPacket exit = PacketFrom(nickname, "pc", dotted, 0x02, nickname, nullptr, kBuddyMac);
        engine->OnBrExit(&exit);
    }
    BuddyRecord* At(const char* dotted, int port = 2425)
    {
        HostId host;
        host.address = inet_addr(dotted);
        host.port = htons(static_cast<u_short>(port));
        return engine->Hosts().FindByAddress(&host);
    }
    // The mark's place stays silent for as long as a check waits.
    void PassCheck()
    {
        clock.AdvanceMs(PlaceChecks::kWaitMs);
        engine->OnTimer(kPlaceCheckTimer);
    }
    // The entries sent to the dotted address since the last call.
    int EntriesSentTo(const char* dotted)
    {
        int count = 0;
        for (const auto& [datagram, packet] : TakeSent())
            if (datagram.address == inet_addr(dotted) && (packet.command & kCommandMask) == kCommandBrEntry) ++count;
        return count;
    }
    // A public-key answer from the host at dotted, with a modulus of the given byte.
    void GiveKey(const char* dotted, char digit)
    {
        const std::string body = "21003:10001-" + std::string(256, digit);
        MsgPacket answer = PacketFrom("k", "pc", dotted, kCommandAnsPubKey, body.c_str(), nullptr, kBuddyMac);
        engine->OnAnsPubKey(&answer);
    }
    std::vector<RecordedNotice> MoveNotices() const
    {
        std::vector<RecordedNotice> found;
        for (const RecordedNotice& notice : engine->notices)
            if (notice.title == "好友可能换了地址") found.push_back(notice);
        return found;
    }
    ClockOverride clock{1000, 1797000000};
};

// A copier beside the buddy is only a claimant: no notice, nothing moves, writing to it changes
// nothing; another port of the buddy's own address is a claimant too.
TEST_F(MarkClaims, ACopierBesideTheBuddyIsOfferedNothing)
{
    Announce("198.18.0.5", "wang");
    Announce("198.18.0.66", "copier");
    Announce("198.18.0.5", "second", 2426);
    ASSERT_NE(At("198.18.0.66"), nullptr);
    EXPECT_STREQ(At("198.18.0.5")->displayName, "LiSi");
    EXPECT_STREQ(At("198.18.0.66")->displayName, "copier");
    EXPECT_STREQ(At("198.18.0.5", 2426)->displayName, "second");
    EXPECT_EQ(engine->ClassOfSource(*At("198.18.0.66")), SourceClass::kListed);
    EXPECT_EQ(engine->ClassOfSource(*At("198.18.0.5", 2426)), SourceClass::kListed);
    EXPECT_EQ(engine->ClassOfSource(*At("198.18.0.5")), SourceClass::kMarked);
    EXPECT_TRUE(MoveNotices().empty());
    EXPECT_EQ(settings.memoAddresses[kBuddyMac], "198.18.0.5");
}

// A copier listed beside the buddy is not the buddy moved: its leaving offers the copier nothing, even
// when it announces itself again, and the buddy coming back elsewhere is offered alone.
TEST_F(MarkClaims, ACopierListedBesideTheBuddyIsNotOfferedWhenTheBuddyLeaves)
{
    Announce("198.18.0.5", "wang");
    Announce("198.18.0.66", "copier");
    Leave("198.18.0.5", "wang");
    Announce("198.18.0.66", "copier");
    PassCheck();
    EXPECT_TRUE(MoveNotices().empty());
    Announce("198.18.0.9", "wang");
    const auto notices = MoveNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].text.find("copier"), std::string::npos) << notices[0].text;
    EXPECT_NE(notices[0].link, "");
}

// The buddy leaves and comes back elsewhere: one notice says so with one click; a second claimant
// makes the notice list both and offer no click; the click moves the mark with its name and group, and
// only while the offer stands.
TEST_F(MarkClaims, TheBuddyComingBackElsewhereIsOfferedAndMovedOnlyByTheClick)
{
    Announce("198.18.0.5", "wang");
    Leave("198.18.0.5", "wang");
    Announce("198.18.0.9", "wang");
    EXPECT_TRUE(MoveNotices().empty());  // not while the old place may answer
    PassCheck();
    auto notices = MoveNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].text.find("好友LiSi 可能换了地址: wang(198.18.0.9:2425)"), std::string::npos)
        << notices[0].text;
    EXPECT_EQ(notices[0].link, std::string(kMarkMoveLinkPrefix) + "303041413131424232324343@" +
                                   std::to_string(HostKey(*At("198.18.0.9"))));
    EXPECT_STREQ(At("198.18.0.9")->displayName, "wang");  // offered, not decided

    Announce("198.18.0.10", "wang2");
    notices = MoveNotices();
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_NE(notices[1].text.find("未选定任何一处"), std::string::npos) << notices[1].text;
    EXPECT_EQ(notices[1].link, "");
    EXPECT_FALSE(engine->MoveMarkTo(kBuddyMac, HostKey(*At("198.18.0.9"))));
    EXPECT_EQ(settings.memoAddresses[kBuddyMac], "198.18.0.5");

    Leave("198.18.0.10", "wang2");
    notices = MoveNotices();
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_NE(notices[2].link, "");
    for (const auto& [identity, key] : ReadMarkMoveLink(notices[2].link.substr(sizeof kMarkMoveLinkPrefix - 1)))
        EXPECT_TRUE(engine->MoveMarkTo(identity, key));
    EXPECT_EQ(settings.memoAddresses[kBuddyMac], "198.18.0.9");
    EXPECT_STREQ(At("198.18.0.9")->displayName, "LiSi");
    EXPECT_STREQ(At("198.18.0.9")->localGroup, "同事");
    EXPECT_EQ(engine->ClassOfSource(*At("198.18.0.9")), SourceClass::kMarked);
}

// An exit forged from the buddy's place, then a copier elsewhere: the place is asked, the buddy answers
// and is listed again, and nothing is offered; a copier at the buddy's own address with a plain header
// renames nothing.
TEST_F(MarkClaims, AForgedExitAndACopierOfferNothingWhileThePlaceAnswers)
{
    Announce("198.18.0.5", "wang");
    TakeSent();
    Leave("198.18.0.5", "wang");
    EXPECT_EQ(EntriesSentTo("198.18.0.5"), 1);
    ASSERT_NE(At("198.18.0.5"), nullptr);  // not gone before its place was asked
    Announce("198.18.0.9", "copier");
    clock.AdvanceMs(PlaceChecks::kRepeatMs);
    engine->OnTimer(kPlaceCheckTimer);
    EXPECT_EQ(EntriesSentTo("198.18.0.5"), 1);  // asked once more, as a datagram may be lost
    Deliver(Datagram(kCommandAnsEntry, 4, kBuddyMac, "wang"), "198.18.0.5");
    PassCheck();
    Announce("198.18.0.9", "copier");
    EXPECT_TRUE(MoveNotices().empty());
    ASSERT_NE(At("198.18.0.5"), nullptr);
    EXPECT_STREQ(At("198.18.0.5")->displayName, "LiSi");

    Deliver(Datagram(kCommandBrEntry, 0, "", "forged"), "198.18.0.5");
    EXPECT_STREQ(At("198.18.0.5")->displayName, "LiSi");
    EXPECT_EQ(FixedFieldText(At("198.18.0.5")->identity), kBuddyMac);
}

// The buddy gone, a copier with another key: the offer says what is known, in red, and the click asks
// once more; moved, the buddy speaking again at its old place is offered the move back, with its key.
TEST_F(MarkClaims, TheOfferSaysWhatIsKnownAndAMoveBackIsOffered)
{
    settings.memoNickNames[kBuddyMac] = "好友LiSi";
    Announce("198.18.0.5", "wang");
    GiveKey("198.18.0.5", '1');
    ASSERT_EQ(settings.memoKeys[kBuddyMac], KeyFingerprint(std::vector<BYTE>(128, 0x11), 0x10001));
    Leave("198.18.0.5", "wang");
    PassCheck();
    EXPECT_EQ(At("198.18.0.5"), nullptr);  // its place stayed silent
    EXPECT_EQ(settings.memoLastHeard[kBuddyMac], "1797000000");
    Announce("198.18.0.9", "copier");
    GiveKey("198.18.0.9", '2');
    auto notices = MoveNotices();
    ASSERT_EQ(notices.size(), 2u);  // and again once its key came
    notices.erase(notices.begin());
    const std::string facts = "好友LiSi 可能换了地址: copier(198.18.0.9:2425)。同一硬件标识 00AA11BB22CC，现在 "
                              "198.18.0.9:2425；标记所在 198.18.0.5:2425 已询问，无应答，最后听到于 ";
    EXPECT_TRUE(notices[0].text.starts_with(facts)) << notices[0].text;
    EXPECT_NE(notices[0].text.find("；公钥与他上次给的不同！\n任何主机都能声称某位好友的标识"), std::string::npos)
        << notices[0].text;
    EXPECT_TRUE(notices[0].alarming);
    const std::uint64_t copier = HostKey(*At("198.18.0.9"));
    ASSERT_TRUE(engine->MarkMoveFacts(kBuddyMac, copier).has_value());
    EXPECT_TRUE(engine->MarkMoveFacts(kBuddyMac, copier)->Alarming());
    const std::string offer = engine->MarkMoveOffer(kBuddyMac, copier);  // what the click shows, whole
    EXPECT_TRUE(offer.starts_with(facts)) << offer;
    EXPECT_TRUE(offer.ends_with(std::string("不同！\n") + kAnyoneCanClaim)) << offer;
    EXPECT_STREQ(At("198.18.0.9")->displayName, "copier");  // offered, not decided
    EXPECT_EQ(ClaimSign(*At("198.18.0.9"), settings), "自称好友LiSi");

    ASSERT_TRUE(engine->MoveMarkTo(kBuddyMac, copier));
    EXPECT_EQ(settings.memoFormerPlaces[kBuddyMac], "198.18.0.5:2425");
    Announce("198.18.0.5", "wang");
    GiveKey("198.18.0.5", '1');
    notices = MoveNotices();
    ASSERT_GE(notices.size(), 2u);
    EXPECT_TRUE(notices.back().text.starts_with("好友LiSi 可能换了地址: wang(198.18.0.5:2425)。同一硬件标识 00AA11BB22CC，"
                                                "现在 198.18.0.5:2425（您上次把标记从这里移走）；标记所在 198.18.0.9:2425，"))
        << notices.back().text;
    EXPECT_NE(notices.back().text.find("公钥与他上次给的相同"), std::string::npos) << notices.back().text;
    EXPECT_FALSE(notices.back().alarming);
    ASSERT_TRUE(engine->MoveMarkTo(kBuddyMac, HostKey(*At("198.18.0.5"))));
    EXPECT_EQ(settings.memoAddresses[kBuddyMac], "198.18.0.5");
    EXPECT_STREQ(At("198.18.0.5")->displayName, "好友LiSi");
    EXPECT_STREQ(At("198.18.0.5")->localGroup, "同事");
    EXPECT_STREQ(At("198.18.0.9")->displayName, "copier");
}

HostId ClaimantAt(DWORD hostOrder)
{
    HostId host;
    host.address = htonl(hostOrder);
    host.port = htons(2425);
    return host;
}

// More claimants came than the offers keep: once the kept ones have left, those still listed are
// looked at again, and the last one is offered with the click.
TEST_F(MarkClaims, ClaimantsPastTheKeptOnesAreOfferedAgainOnceTheKeptOnesLeave)
{
    Announce("198.18.0.5", "wang");
    Leave("198.18.0.5", "wang");
    constexpr int kCrowd = static_cast<int>(MarkMoveOffers::kKeptPerIdentity) + 2;
    const auto dotted = [](int i) { return "198.18.1." + std::to_string(i); };
    for (int i = 1; i <= kCrowd; ++i) Announce(dotted(i).c_str(), "claimant");
    PassCheck();
    EXPECT_EQ(MoveNotices().back().link, "");
    for (int i = 1; i < kCrowd; ++i) Leave(dotted(i).c_str(), "claimant");
    const RecordedNotice last = MoveNotices().back();
    EXPECT_TRUE(last.text.starts_with("好友LiSi 可能换了地址: claimant(" + dotted(kCrowd) + ":2425)。")) << last.text;
    EXPECT_EQ(last.link, std::string(kMarkMoveLinkPrefix) + "303041413131424232324343@" +
                             std::to_string(HostKey(*At(dotted(kCrowd).c_str()))));
}

// The offers a crowd of copiers can make: a few named and the rest kept up to a bound, however many
// there are.
TEST(MarkMoveOffers, ACrowdOfClaimantsIsKeptUpToABound)
{
    MarkMoveOffers offers;
    int changes = 0;
    for (DWORD i = 1; i <= 1000; ++i)
        changes += offers.Offer("AABBCCDDEEFF", ClaimantAt(0xC6120000 + i)) ? 1 : 0;
    EXPECT_EQ(offers.Offers().at("AABBCCDDEEFF").kept.size(), MarkMoveOffers::kKeptPerIdentity);
    EXPECT_EQ(changes, static_cast<int>(MarkMoveOffers::kKeptPerIdentity) + 1);
    EXPECT_EQ(offers.SoleClaimant("AABBCCDDEEFF"), nullptr);
    EXPECT_EQ(MarkMoveLink(offers), "");
    const std::string text =
        MarkMoveNotice(offers, CSettings(), {[](const HostId&) { return std::string("c"); }, {}}).text;
    EXPECT_EQ(text, "好友AABBCCDDEEFF 可能换了地址: c(198.18.0.1:2425)、c(198.18.0.2:2425)、c(198.18.0.3:2425)、"
                    "c(198.18.0.4:2425) 等。多处自称是他，未选定任何一处");
}

// The count of the claimants past those named is what is true now: as they leave, the notice says
// less, and the last one left is offered with the click.
TEST(MarkMoveOffers, TheOthersCountFollowsTheClaimantsThatLeave)
{
    MarkMoveOffers offers;
    for (DWORD i = 1; i <= 6; ++i) offers.Offer("AABBCCDDEEFF", ClaimantAt(0xC6120000 + i));
    const auto text = [&offers] {
        return MarkMoveNotice(offers, CSettings(), {[](const HostId&) { return std::string("c"); }, {}}).text;
    };
    for (DWORD i : {1, 5, 6}) EXPECT_TRUE(offers.Withdraw(ClaimantAt(0xC6120000 + i)));
    EXPECT_EQ(text().find(" 等"), std::string::npos) << text();
    EXPECT_EQ(offers.SoleClaimant("AABBCCDDEEFF"), nullptr);
    for (DWORD i : {2, 3}) EXPECT_TRUE(offers.Withdraw(ClaimantAt(0xC6120000 + i)));
    EXPECT_EQ(text(), "好友AABBCCDDEEFF 可能换了地址: c(198.18.0.4:2425)");
    ASSERT_NE(offers.SoleClaimant("AABBCCDDEEFF"), nullptr);
    EXPECT_EQ(HostKey(*offers.SoleClaimant("AABBCCDDEEFF")), HostKey(ClaimantAt(0xC6120004)));
    EXPECT_NE(MarkMoveLink(offers), "");
}

// A marked identity is a peer's text: the link's separators in it neither cut it nor name another
// mark to move.
TEST(MarkMoveOffers, AnIdentityWithTheLinksSeparatorsReadsBackWhole)
{
    MarkMoveOffers offers;
    HostId host;
    host.address = htonl(0xC6120009);
    host.port = htons(2425);
    const std::string identity = "x;00AA11@99";
    ASSERT_TRUE(offers.Offer(identity, host));
    const auto moves = ReadMarkMoveLink(MarkMoveLink(offers).substr(sizeof kMarkMoveLinkPrefix - 1));
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].first, identity);
    EXPECT_EQ(moves[0].second, HostKey(host));
    for (const char* unreadable : {"3@1", "@1", "41", "41414141414141414141414141414141@1"})
        EXPECT_TRUE(ReadMarkMoveLink(unreadable).empty()) << unreadable;
}

}  // namespace
