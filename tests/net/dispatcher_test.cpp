#include "support/engine_fixture.h"

namespace {

using DispatcherTest = EngineTest;

struct RouteCase {
    DWORD command;
    const char* handler;
};

TEST_F(DispatcherTest, HandsEachLaterSubsystemsCommandToItsHandler)
{
    const RouteCase cases[] = {
        {0x23, "group message"},
        {0x75, "visibility list"},
        {0x7c, "picture data"},
        {0xc0, "picture data"},
        {0xc1, "picture ack"},
        {0xc5, "group invite"},
        {0xc6, "member joined"},
        {0xc7, "member removed"},
        {0xc8, "member left"},
        {0xc9, "group info"},
        {0xca, "list sync query"},
        {0xcb, "list sync answer"},
    };
    for (const RouteCase& route : cases) {
        engine->calls.clear();
        Deliver(Datagram(route.command, 4, "AABBCCDDEEFF", "x"));
        ASSERT_EQ(engine->calls.size(), 1u) << std::hex << route.command;
        EXPECT_EQ(engine->calls[0], route.handler) << std::hex << route.command;
    }
}

TEST_F(DispatcherTest, PlainSendersOwnCommandsAreIgnoredButRecorded)
{
    Deliver(Datagram(0x77, 0, "", "", 501));
    EXPECT_TRUE(engine->calls.empty());
    MsgPacket repeated;
    repeated.packetNumber = 501;
    repeated.address = inet_addr("198.18.0.2");
    repeated.port = htons(2425);
    EXPECT_TRUE(engine->IsRecentPacket(&repeated));

    Deliver(Datagram(0x75, 0, ""));
    EXPECT_EQ(engine->calls, std::vector<std::string>{"visibility list"});
}

TEST_F(DispatcherTest, OwnGroupPacketsLoopedBackAreNotProcessed)
{
    const std::string own = engine->Manager()->m_macText;
    for (DWORD command : {0x23u, 0xc9u, 0xcau, 0xcbu})
        Deliver(Datagram(command, 4, own));
    EXPECT_TRUE(engine->calls.empty());
    Deliver(Datagram(0xc9, 4, "001122334455"));
    EXPECT_EQ(engine->calls, std::vector<std::string>{"group info"});
}

TEST_F(DispatcherTest, GroupInvitationsRefusedWhileQunNoAddUnlessFromSelf)
{
    engine->EditSettings()->QunNoAdd = 1;
    Deliver(Datagram(0xc5, 4, "001122334455"));
    EXPECT_TRUE(engine->calls.empty());
    Deliver(Datagram(0xc5, 4, engine->Manager()->m_macText));
    EXPECT_EQ(engine->calls, std::vector<std::string>{"group invite"});
}

TEST_F(DispatcherTest, OnlyTheLowByteSelectsTheBranch)
{
    Deliver(Datagram(0x160, 4, "AABBCCDDEEFF", "", 77));
    Deliver(Datagram(0x1c9, 4, "AABBCCDDEEFF"));
    EXPECT_EQ(engine->calls, std::vector<std::string>{"group info"});
}

TEST_F(DispatcherTest, RingForgetsTheOldestOfSeventeen)
{
    for (long number = 1; number <= 17; ++number)
        Deliver(Datagram(0x31, 4, "AABBCCDDEEFF", "", number));
    MsgPacket probe;
    probe.address = inet_addr("198.18.0.2");
    probe.port = htons(2425);
    probe.packetNumber = 1;
    EXPECT_FALSE(engine->IsRecentPacket(&probe));
    probe.packetNumber = 2;
    EXPECT_TRUE(engine->IsRecentPacket(&probe));
}

TEST_F(DispatcherTest, DroppedAndMalformedDatagramsReachNothing)
{
    Deliver(Datagram(0x2000000 | 0x31, 4, "AABBCCDDEEFF", "", 900));
    MsgPacket probe;
    probe.address = inet_addr("198.18.0.2");
    probe.port = htons(2425);
    probe.packetNumber = 900;
    EXPECT_FALSE(engine->IsRecentPacket(&probe));

    for (const char* junk :
         {"2:1:u:h:35:", "1:1:u:h", "", ":::::", "1_qzh4_0#1#AABBCCDDEEFF#0#0#0#2.5a:1:u:h"})
        Deliver(junk);
    EXPECT_TRUE(engine->calls.empty());
}

TEST_F(DispatcherTest, SocketErrorReportedWithTheEventSkipsTheReceive)
{
    manager->incoming.push_back({inet_addr("198.18.0.2"), htons(2425), Datagram(0xc9)});
    engine->OnUdpPacket(WSAMAKESELECTREPLY(FD_READ, 10050));
    EXPECT_TRUE(engine->calls.empty());
    EXPECT_EQ(manager->incoming.size(), 1u);
    engine->OnUdpPacket(WSAMAKESELECTREPLY(FD_READ, 0));
    EXPECT_EQ(engine->calls, std::vector<std::string>{"group info"});
}

TEST_F(DispatcherTest, OneReadEventTakesEveryWaitingDatagramUpToTheBound)
{
    const auto queue = [&](const std::string& bytes) {
        manager->incoming.push_back({inet_addr("198.18.0.2"), htons(2425), bytes});
    };
    for (long number = 1; number <= 3; ++number) queue(Datagram(0xc9, 4, "AABBCCDDEEFF", "", number));
    engine->OnUdpPacket(WSAMAKESELECTREPLY(FD_READ, 0));
    EXPECT_EQ(engine->calls.size(), 3u);
    EXPECT_TRUE(manager->incoming.empty());

    // A datagram that is no packet is passed over; the ones after it are handled.
    engine->calls.clear();
    queue(Datagram(0xc9, 4, "AABBCCDDEEFF", "", 10));
    queue("");
    queue("no packet");
    queue(Datagram(0xc9, 4, "AABBCCDDEEFF", "", 11));
    engine->OnUdpPacket(WSAMAKESELECTREPLY(FD_READ, 0));
    EXPECT_EQ(engine->calls.size(), 2u);
    EXPECT_TRUE(manager->incoming.empty());

    // A flood is read at once and handled in bounded batches, so that the window's other work gets its
    // turn between them; the engine asks itself for the next turn.
    engine->calls.clear();
    for (long number = 100; number < 200; ++number) queue(Datagram(0xc9, 4, "AABBCCDDEEFF", "", number));
    engine->OnUdpPacket(WSAMAKESELECTREPLY(FD_READ, 0));
    EXPECT_EQ(engine->calls.size(), 64u);
    EXPECT_TRUE(manager->incoming.empty());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(engine->calls.size(), 100u);
}

TEST_F(DispatcherTest, AListedHostIsHandledBeforeTheNewcomersReadBeforeIt)
{
    Deliver(Datagram(kCommandBrEntry, 4, "AABBCCDDEE03"), "198.18.0.3");
    ASSERT_EQ(engine->Hosts().GetCount(), 1);
    engine->calls.clear();
    // 300 datagrams of newcomers at another address, then one of the listed host: it waits for none.
    for (long number = 1; number <= 300; ++number)
        manager->incoming.push_back({inet_addr("198.18.0.2"), htons(2425), Datagram(0xc9, 4, "AABBCCDDEEFF", "", number)});
    manager->incoming.push_back({inet_addr("198.18.0.3"), htons(2425), Datagram(0x75, 4, "AABBCCDDEE03")});
    engine->OnUdpPacket(WSAMAKESELECTREPLY(FD_READ, 0));
    ASSERT_FALSE(engine->calls.empty());
    EXPECT_EQ(engine->calls.front(), "visibility list");
    // The newcomers keep their order and all are handled in the turns that follow.
    for (int turn = 0; turn < 10; ++turn) QCoreApplication::sendPostedEvents();
    EXPECT_EQ(std::count(engine->calls.begin(), engine->calls.end(), "group info"), 300);

    // A newcomer's datagram on another port of its address (a forger's, as like as not) holds the
    // listed host up no more than any other newcomer's.
    engine->calls.clear();
    manager->incoming.push_back({inet_addr("198.18.0.3"), htons(2426), Datagram(0xc9, 4, "AABBCCDDEE04")});
    manager->incoming.push_back({inet_addr("198.18.0.3"), htons(2425), Datagram(0x75, 4, "AABBCCDDEE03")});
    engine->OnUdpPacket(WSAMAKESELECTREPLY(FD_READ, 0));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(engine->calls, (std::vector<std::string>{"visibility list", "group info"}));

    // Behind a datagram of its own address and port a host's datagram waits, though the user marked
    // it meanwhile: one host's datagrams are never reordered.
    manager->incoming.push_back({inet_addr("198.18.0.5"), htons(2425), Datagram(0xc9, 4, "AABBCCDDEE05")});
    // The listed host's datagrams fill the turn, so the newcomer's still waits after it.
    for (int i = 0; i < 64; ++i)
        manager->incoming.push_back({inet_addr("198.18.0.3"), htons(2425), Datagram(0x75, 4, "AABBCCDDEE03")});
    engine->OnUdpPacket(WSAMAKESELECTREPLY(FD_READ, 0));
    engine->calls.clear();
    engine->SetMarkedByUser([](const HostId& host) { return host.address == inet_addr("198.18.0.5"); });
    manager->incoming.push_back({inet_addr("198.18.0.5"), htons(2425), Datagram(0x75, 4, "AABBCCDDEE05")});
    engine->OnUdpPacket(WSAMAKESELECTREPLY(FD_READ, 0));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(engine->calls, (std::vector<std::string>{"group info", "visibility list"}));
}

}  // namespace
