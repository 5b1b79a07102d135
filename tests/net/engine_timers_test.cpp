/*
 * Fires the engine's timers by calling OnTimer with their ids, so no test waits for real time. The
 * tests prepare settings and hosts, fire a timer, and then compare the engine's state, its notices
 * and the datagrams it sent. TakeSent hands out those datagrams and empties the record, so calling
 * it also separates one step's traffic from the next. Where a timer depends on the windows,
 * TimerWindows takes the place of the engine's port for the length of one case.
 */
#include "net/engine_timers.h"

#include "net/local_address.h"
#include "platform/clock.h"
#include "support/engine_fixture.h"

#include <string>
#include <vector>

namespace {

using EngineTimersTest = EngineTest;

// The commands and destinations of what was sent, in order.
std::vector<std::pair<DWORD, DWORD>> CommandsSent(const std::vector<std::pair<SentDatagram, MsgPacket>>& sent)
{
    // Each pair holds the destination first, then the low 16 bits of the command; higher option
    // bits are cut off so that they cannot upset a comparison.
    std::vector<std::pair<DWORD, DWORD>> result;
    for (const auto& [datagram, packet] : sent)
        result.emplace_back(datagram.address, packet.command & 0xFFFF);
    return result;
}

TEST_F(EngineTimersTest, HostListQuestionIsRetriedThenGivenUpForAPlainEntry)
{
    // A fixed clock makes the new stamp exact: the last broadcast lies ten seconds back, at
    // 1'699'999'990, and the retry has to move it to 1'700'000'000.
    ClockOverride clock(1000, 1'700'000'000);
    settings.LISTGET_STR = 1;
    engine->SetLastBroadcastTime(1'699'999'990);
    engine->OnTimer(kListOfferTimer);
    EXPECT_EQ(engine->LastBroadcastTime(), 1'700'000'000u);
    EXPECT_EQ(engine->ListTimer(), static_cast<int>(kListRequestTimer));
    // The question goes to the limited broadcast address. Only the last datagram is looked at, so
    // others may precede it.
    EXPECT_EQ(CommandsSent(TakeSent()).back(), std::make_pair(0xFFFFFFFFu, 0x4018u));

    // The second firing gives up: stamp and list timer both return to 0, and in that state the two
    // firings further down must send nothing.
    engine->OnTimer(kListRequestTimer);
    EXPECT_EQ(engine->LastBroadcastTime(), 0u);
    EXPECT_EQ(engine->ListTimer(), 0);
    EXPECT_EQ(CommandsSent(TakeSent()).back().second & 0xFF, 0x01u);

    // A host list that completed in between leaves both timers without effect.
    engine->OnTimer(kListOfferTimer);
    engine->OnTimer(kListRequestTimer);
    EXPECT_TRUE(TakeSent().empty());
}

TEST_F(EngineTimersTest, DelayedAnswersGoOutAndTheAnswerTimerIsFree)
{
    for (const char* dotted : {"198.18.0.7", "198.18.0.8"}) {
        const MsgPacket entry = PacketFrom("u", "h", dotted, 0x01, "nick");
        engine->OnBrEntry(&entry);
    }
    EXPECT_NE(engine->AnswerTimer(), 0);
    // Discards whatever the entries themselves caused, so that the count of two below covers the
    // timer's answers alone.
    TakeSent();
    engine->OnTimer(kEntryAnswerTimer);
    EXPECT_EQ(engine->AnswerTimer(), 0);
    const auto sent = CommandsSent(TakeSent());
    ASSERT_EQ(sent.size(), 2u);
    // Answers leave in the order in which the entries came.
    EXPECT_EQ(sent[0].first, inet_addr("198.18.0.7"));
    EXPECT_EQ(sent[1].first, inet_addr("198.18.0.8"));
    for (const auto& [to, command] : sent)
        EXPECT_EQ(command & 0xFF, 0x03u);
}

TEST_F(EngineTimersTest, QuietPeriodEndsAndClosingOnlyKillsTimers)
{
    engine->OnTimer(kQuietPeriodTimer);
    EXPECT_EQ(engine->PresenceNoticesOn(), 1);

    engine->SetClosing(true);
    // Switched off by hand so that a firing that still took effect would show up as 1.
    engine->SetPresenceNoticesOn(false);
    engine->OnTimer(kQuietPeriodTimer);
    engine->OnTimer(kIdentityPassTimer);
    EXPECT_EQ(engine->PresenceNoticesOn(), 0);
    EXPECT_EQ(engine->IdentityPassDone(), 0);
    engine->SetClosing(false);
}

TEST_F(EngineTimersTest, IdentityPassGivesKeysAndMemoNamesOnlyToBuddiesWithoutIdentity)
{
    char mac[16] = "AABBCCDDEE01";
    const MsgPacket known = PacketFrom("u1", "h1", "198.18.0.7", 0x03, "known");
    engine->AddOrUpdateBuddy(&known, 0x03, "known", "", 4, 0, 0, mac, 0, 0, "2.5a");
    const MsgPacket remote = PacketFrom("u2", "h2", "198.18.5.9", 0x03, "remote");
    std::strcpy(mac, "AABBCCDDEE02");
    engine->AddOrUpdateBuddy(&remote, 0x03, "remote", "", 4, 0, 0, mac, 0, 0, "2.5a");
    ASSERT_EQ(engine->Hosts().GetCount(), 2);
    BuddyRecord* across = engine->Hosts().FindByAddress(&remote);
    // Emptying the identity makes this the one host the pass may change; the other keeps the
    // hardware address it was added with.
    across->identity[0] = '\0';

    // The remote host is reached across subnets: it gets its key, never a hardware address.
    settings.broadcastAddresses[remote.address] = "198.18.5.9";
    // Built from the same address, names and style setting that the pass has to use, since the
    // memo name is found only under an identical key.
    const std::string key = BuildUserKey(remote.address, "u2", "h2", settings.GetMacStryle_STR);
    settings.memoNickNames[key] = "远方";
    settings.memoAddresses[key] = "198.18.5.9";
    // A decoy: this memo matches the first host's identity, yet its name must stay "known" because
    // it already had one.
    settings.memoNickNames["AABBCCDDEE01"] = "不该改";
    engine->OnTimer(kIdentityPassTimer);

    EXPECT_EQ(engine->IdentityPassDone(), 1);
    EXPECT_EQ(std::string(across->identity), key);
    EXPECT_STREQ(across->displayName, "远方");
    EXPECT_STREQ(engine->Hosts().FindByAddress(&known)->displayName, "known");
}

TEST_F(EngineTimersTest, AloneOnTheNetworkTheEntryGoesToLoopback)
{
    // No host was added, so the list is empty and exactly one entry is expected, with no option
    // bits in its low 16 bits.
    engine->OnTimer(kIdentityPassTimer);
    EXPECT_EQ(CommandsSent(TakeSent()),
              (std::vector<std::pair<DWORD, DWORD>>{{inet_addr("127.0.0.1"), 0x01}}));
}

TEST_F(EngineTimersTest, AutomaticRefreshIsRaisedToTenMinutes)
{
    settings.AutoRefreshTime = 3;
    engine->StartTimers();
    // The setting itself is rewritten, 3 becoming 10. Starting the timers also turns presence
    // notices off until the quiet period timer turns them on.
    EXPECT_EQ(settings.AutoRefreshTime, 10);
    EXPECT_EQ(engine->PresenceNoticesOn(), 0);
}

// What the timers ask of the windows above.
class TimerWindows : public EnginePort, public BuddyViewPort {
public:
    // One object serves as both port and view, so a refresh asked of the views lands in the same
    // calls list.
    BuddyViewPort& BuddyViews() override { return *this; }
    BOOL IsHiddenAtEdge() const override { return hiddenAtEdge; }
    void PostRefresh() override { calls.push_back("refresh"); }
    BOOL hiddenAtEdge = FALSE;
    std::vector<std::string> calls;
};

TEST_F(EngineTimersTest, TheAutomaticRefreshDependsOnTheWindows)
{
    struct Case {
        const char* name;
        UINT_PTR timer;
        BOOL hiddenAtEdge;
        std::vector<std::string> calls;
    } const cases[] = {
        {"refresh while the panel is slid away at an edge", kAutoRefreshTimer, TRUE, {"refresh"}},
        {"no refresh while the panel can be seen", kAutoRefreshTimer, FALSE, {}},
        {"other timers take only the default", 0x321, TRUE, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimerWindows windows;
        windows.hiddenAtEdge = c.hiddenAtEdge;
        engine->SetPort(&windows);
        engine->OnTimer(c.timer);
        // The engine must get its own port back before windows goes out of scope at the end of
        // this round, or it would keep a pointer to a dead object.
        engine->SetPort(engine.get());
        EXPECT_EQ(windows.calls, c.calls);
        EXPECT_TRUE(TakeSent().empty());
    }
}

TEST_F(EngineTimersTest, SecondEntryGoesToOtherSubnetsAtTheMessengerPortAndToDialUpHostsAtTheirOwn)
{
    engine->SetMessengerPort(2426);
    settings.broadcastNodes = {{"198.18.7.255", inet_addr("198.18.7.255")}, {"198.18.9.255", inet_addr("198.18.9.255")}};
    settings.dialUpHosts = {{inet_addr("198.18.4.4"), htons(3000)}};
    engine->OnTimer(kSecondEntryTimer);
    std::vector<std::pair<DWORD, DWORD>> destinations;
    for (const auto& [datagram, packet] : TakeSent()) {
        EXPECT_EQ(packet.command & 0xFF, kCommandBrEntry);
        destinations.emplace_back(datagram.address, datagram.port);
    }
    // Subnets come first, at the messenger port converted to network order; the dial-up host
    // follows with the port stored beside its address, 3000, untouched by the 2426 set above.
    EXPECT_EQ(destinations, (std::vector<std::pair<DWORD, DWORD>>{{inet_addr("198.18.7.255"), htons(2426)},
                                                                  {inet_addr("198.18.9.255"), htons(2426)},
                                                                  {inet_addr("198.18.4.4"), htons(3000)}}));
}

// Started on a port of its own, a list that holds only this host is told why; on the usual port, or
// once another host answered, nothing is said.
TEST_F(EngineTimersTest, AListAloneOnAPortOfItsOwnSaysTheOthersUseAnother)
{
    const MsgPacket self = PacketFrom("me", "pc", "198.18.0.1", 0x01, "me");
    engine->OnBrEntry(&self);
    struct Case {
        int port;
        bool another;
        bool told;
    };
    // The order matters: the host added in the last case stays in the list, so a case that needs
    // this host alone cannot come after it.
    for (const Case c : {Case{2426, false, true}, Case{2425, false, false}, Case{2426, true, false}}) {
        SCOPED_TRACE(c.port);
        engine->SetMessengerPort(c.port);
        if (c.another) {
            const MsgPacket other = PacketFrom("u", "h", "198.18.0.7", 0x01, "other");
            engine->OnBrEntry(&other);
        }
        // Cleared after the entry, so that a notice about the newcomer is not counted as the
        // timer's.
        engine->notices.clear();
        engine->OnTimer(kLonePortTimer);
        // Has to stop the test on a mismatch, because the next line reads the first notice.
        ASSERT_EQ(engine->notices.size(), c.told ? 1u : 0u);
        if (c.told) EXPECT_NE(engine->notices[0].text.find("本机使用端口2426"), std::string::npos);
    }
}

}  // namespace
