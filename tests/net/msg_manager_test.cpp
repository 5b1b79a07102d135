/*
 * Drives CMsgManager over real sockets, mostly on the loopback address. The main fixture binds a
 * manager to a random free port and directs its socket events to an EventWindow, which records
 * them and calls the handler a test has set. Events arrive only while the test pumps messages, so
 * a test sets its handler, starts the traffic and then pumps until the expected state is reached.
 * Other tests swap in an engine window, a private network namespace or scripted prompts for bind
 * errors. Ports in CMsgManager's constructor are in host order, while m_port and the addresses
 * sent to are in network order.
 */
#include "net/msg_manager.h"

#include "common/date_time_text.h"
#include "common/settings.h"
#include "net/engine_handlers.h"
#include "net/local_address.h"
#include "platform/async_select.h"
#include "platform/message_box.h"
#include "platform/message_window.h"
#include "platform/net_interfaces.h"
#include "support/engine_without_windows.h"
#include "support/pump_events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

// In network order, as the socket calls take it; CSettings::IPAddressValue holds the same address
// in host order.
const DWORD kLoopback = htonl(INADDR_LOOPBACK);

// Free on every address: a manager told to unbind binds the wildcard, which any socket on the port
// refuses, one of a test beside on another loopback address too.
bool PortIsFree(int type, WORD port)
{
    // The test is a real bind, undone by closing the probe. The port is therefore only known to
    // have been free a moment ago, and SetUp retries for that reason.
    const SOCKET probe = OpenSocket(type);
    const bool free = BindSocket(probe, htonl(INADDR_ANY), htons(port)) == 0;
    CloseSocket(probe);
    return free;
}

// The ports the system hands out itself, to connections and to senders that bind none.
bool HandedOutBySystem(WORD port)
{
    // Read once and kept. If the file can't be opened, the extraction leaves the pair alone and
    // the range stays 32768 to 60999.
    static const std::pair<int, int> range = [] {
        std::pair<int, int> read{32768, 60999};
        std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> read.first >> read.second;
        return read;
    }();
    return port >= range.first && port <= range.second;
}

// A random high port free for UDP and TCP whose byte-swapped twin (the plug-in data port) is free too;
// neither is one the system hands out, so no connection of a test running beside takes it between the
// look and the manager's bind.
WORD FindFreePort()
{
    // Seeded from the system, so test processes running side by side are unlikely to try the same
    // ports in the same order.
    static std::mt19937 random(std::random_device{}());
    for (;;) {
        const WORD port = static_cast<WORD>(std::uniform_int_distribution<int>(20000, 65535)(random));
        const WORD swapped = htons(port);
        // Ports below 1024 usually need privileges to bind. For example, 20481 is 0x5001 and its
        // twin 0x0150 is 336, so it is passed over, while 20000 (0x4E20) has the usable twin 8270
        // (0x204E).
        if (swapped < 1024 || HandedOutBySystem(port) || HandedOutBySystem(swapped)) continue;
        if (PortIsFree(SOCK_DGRAM, port) && PortIsFree(SOCK_STREAM, port) && PortIsFree(SOCK_STREAM, swapped))
            return port;
    }
}

std::unique_ptr<CSettings> LoopbackSettings()
{
    // NeedIPAddress makes the manager bind to IPAddressValue, which is in host order, instead of
    // to the wildcard.
    auto settings = std::make_unique<CSettings>();
    settings->NeedIPAddress = 1;
    settings->IPAddressValue = INADDR_LOOPBACK;
    return settings;
}

struct SocketEvent {
    UINT message;
    SOCKET socket;
    int event;
    int error;
};

// The engine window's stand-in: records every socket event and hands it to the test's handler.
class EventWindow : public MessageWindow {
public:
    EventWindow() { CreateWindowHandle(); }
    ~EventWindow() override { DestroyWindow(); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_UDP_SOCKET_EVENT && message != WM_TCP_SOCKET_EVENT) return 0;
        const SocketEvent event{message, static_cast<SOCKET>(wParam), WSAGETSELECTEVENT(lParam),
                                WSAGETSELECTERROR(lParam)};
        // The event is recorded before the handler runs, so a handler that pumps a loop of its own
        // already finds it in the list. The handler gets the local copy, which stays valid when
        // nested events make the vector grow.
        events.push_back(event);
        if (onEvent) onEvent(event);
        return 0;
    }

    // The error code of the socket's last such event, or -1 when there was none.
    int ErrorOf(SOCKET socket, int event) const
    {
        // The loop runs on to the end so that the latest event wins. An error code of 0 means the
        // event came and succeeded, which is why "not seen" needs the separate value -1.
        int error = -1;
        for (const SocketEvent& seen : events)
            if (seen.socket == socket && seen.event == event) error = seen.error;
        return error;
    }
    bool Saw(SOCKET socket, int event) const { return ErrorOf(socket, event) != -1; }

    std::vector<SocketEvent> events;
    std::function<void(const SocketEvent&)> onEvent;
};

class MsgManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Another test running at the same time can take the plug-in data port between the probe and
        // the bind; a manager without its data listener is made again on another port.
        for (int attempt = 0; attempt < 5 && (manager == nullptr || manager->GetSocketHandle() < 0); ++attempt) {
            // Each attempt draws a new port, and portA is kept because the tests derive the
            // plug-in data port from it.
            portA = FindFreePort();
            manager = std::make_unique<CMsgManager>(0, portA, settings.get());
        }
        ASSERT_TRUE(manager->m_initialised);
        ASSERT_GE(manager->GetSocketHandle(), 0);
        // Done after the loop, since the selection belongs to the sockets of the manager that was
        // finally kept.
        ASSERT_TRUE(manager->AsyncSelect(window.GetSafeHwnd()));
    }

    // The peer keeps a pointer to peerSettings, which a second call replaces. A test that needs
    // another peer must let the first one go before calling again.
    std::unique_ptr<CMsgManager> MakePeer()
    {
        peerSettings = LoopbackSettings();
        auto peer = std::make_unique<CMsgManager>(0, FindFreePort(), peerSettings.get());
        EXPECT_TRUE(peer->m_initialised);
        return peer;
    }

    // Members are destroyed in reverse order, so the manager goes first, while the window it
    // reports to and the settings it points to still exist.
    std::unique_ptr<CSettings> settings = LoopbackSettings();
    std::unique_ptr<CSettings> peerSettings;
    WORD portA = 0;
    EventWindow window;
    std::unique_ptr<CMsgManager> manager;
};

TEST_F(MsgManagerTest, BindsToTheConfiguredAddressAndNamesItself)
{
    // Taken after SetUp has built the manager. The packet counter starts from the clock, so it may
    // lie up to five seconds behind this value but not ahead of it.
    const DWORD before = GetLocalUnixTime();
    EXPECT_EQ(manager->m_localAddress, kLoopback);
    EXPECT_EQ(manager->m_port, htons(portA));
    EXPECT_NE(manager->m_udpSocket, INVALID_SOCKET);
    EXPECT_NE(manager->m_tcpSocket, INVALID_SOCKET);
    const std::string login = GetLoginName();
    EXPECT_STREQ(manager->m_userName, login.empty() ? "无名" : login.c_str());
    // The host name is cut to 49 bytes.
    EXPECT_EQ(std::string(manager->m_hostName), GetHostName().substr(0, 49));
    EXPECT_EQ(std::string(manager->m_macText), GetLocalMacText(kLoopback, 0));
    EXPECT_EQ(manager->m_groupAddress, inet_addr("226.81.9.8"));
    EXPECT_LE(manager->m_packetCounter, before);
    EXPECT_GE(manager->m_packetCounter + 5, before);

    EXPECT_FALSE(PortIsFree(SOCK_DGRAM, portA));
    EXPECT_FALSE(PortIsFree(SOCK_STREAM, portA));
    // htons gives the byte-swapped twin as a plain number, and PortIsFree swaps it once more for
    // the bind.
    EXPECT_FALSE(PortIsFree(SOCK_STREAM, htons(portA)));  // the plug-in data listener
    EXPECT_EQ(GetIntOption(manager->m_udpSocket, SOL_SOCKET, SO_BROADCAST), 1);
    // Linux reports twice the size that was asked for, so a request of 32768 reads back as 65536.
    EXPECT_GE(GetIntOption(manager->m_udpSocket, SOL_SOCKET, SO_RCVBUF), 2 * 32768);
    // The send buffer's parts are shares of what the system granted.
    const int granted = GetIntOption(manager->m_udpSocket, SOL_SOCKET, SO_SNDBUF);
    EXPECT_EQ(manager->m_sendRoom.StrangersPart(), static_cast<std::size_t>(granted) / SendRoom::kStrangersShare);
}

TEST_F(MsgManagerTest, EachWaitingDatagramIsReportedOnceAndNumbered)
{
    const auto peer = MakePeer();
    std::vector<std::unique_ptr<MsgPacket>> received;
    // One datagram is read at each event. Three datagrams must therefore bring three events, or
    // some would stay unread.
    window.onEvent = [&](const SocketEvent& event) {
        ASSERT_EQ(event.message, WM_UDP_SOCKET_EVENT);
        ASSERT_EQ(event.event, FD_READ);
        auto packet = std::make_unique<MsgPacket>();
        if (manager->ReceivePacket(packet.get())) received.push_back(std::move(packet));
    };
    HostId target;
    target.address = kLoopback;
    target.port = manager->m_port;
    // Noted before the first send: the three packets must be numbered first, first + 1 and first +
    // 2, and leave the counter at first + 3.
    const DWORD first = peer->m_packetCounter;
    ASSERT_TRUE(peer->SendTo(&target, 0x20, "hello", nullptr, 0, 0));
    ASSERT_TRUE(peer->SendNumber(&target, 0x21, 5, 0, 0));
    ASSERT_TRUE(peer->SendToAddr(kLoopback, manager->m_port, 0x22, "a\r\nb", "ext", 0, 0));
    EXPECT_EQ(peer->m_packetCounter, first + 3);

    ASSERT_TRUE(PumpUntil([&] { return received.size() == 3; }));
    // Goes on pumping after the third packet so that a surplus event would have time to show up in
    // the count.
    PumpFor(100ms);
    EXPECT_EQ(window.events.size(), 3u);
    const char* bodies[] = {"hello", "5", "a\r\nb"};
    for (DWORD i = 0; i < 3; ++i) {
        const MsgPacket& packet = *received[i];
        EXPECT_EQ(static_cast<DWORD>(packet.packetNumber), first + i);
        EXPECT_EQ(packet.command, 0x20 + i);
        EXPECT_STREQ(packet.data, bodies[i]);
        EXPECT_STREQ(packet.userName, peer->m_userName);
        EXPECT_STREQ(packet.macText, peer->m_macText);
        EXPECT_EQ(packet.extensionLevel, 4);
        EXPECT_EQ(packet.address, kLoopback);
        EXPECT_EQ(packet.port, peer->m_port);
    }
    // data reads as the body alone, so a NUL ends it there; bodyLength reaches past that NUL to
    // where the extension begins.
    EXPECT_STREQ(received[2]->data + received[2]->bodyLength, "ext");
}

// A handler that waits in a loop of its own (a question asked about a datagram) still hears the
// datagrams that arrive meanwhile, as the messages of a modal box's loop would bring them.
TEST_F(MsgManagerTest, DatagramsArrivingWhileAHandlerWaitsInANestedLoopAreHandledThere)
{
    const auto peer = MakePeer();
    HostId target;
    target.address = kLoopback;
    target.port = manager->m_port;
    std::vector<DWORD> handled;
    bool answeredInside = false;
    // The handler is entered a second time from its own PumpUntil. Each entry has its own packet,
    // so the inner datagram does not overwrite the outer one.
    window.onEvent = [&](const SocketEvent&) {
        MsgPacket packet;
        while (manager->ReceivePacket(&packet)) {
            handled.push_back(packet.command);
            // Only the first command starts a nested loop. The inner entry just records 0x21 and
            // returns, which ends the wait of the outer one.
            if (packet.command != 0x20) continue;
            ASSERT_TRUE(peer->SendNumber(&target, 0x21, 1, 0, 0));
            // Notes whether the second datagram was handled inside the wait. The list of handled
            // commands alone would look the same if it had come afterwards.
            answeredInside = PumpUntil([&] { return handled.size() == 2; });
        }
    };
    ASSERT_TRUE(peer->SendNumber(&target, 0x20, 0, 0, 0));
    ASSERT_TRUE(PumpUntil([&] { return handled.size() == 2; }));
    EXPECT_TRUE(answeredInside);
    EXPECT_EQ(handled, (std::vector<DWORD>{0x20, 0x21}));
}

// Datagrams are read whole up to what IPv4 carries, also past what a record holds: a request naming
// thousands of items is read.
TEST_F(MsgManagerTest, DatagramsAreReadWholeUpToWhatIPv4Carries)
{
    // A bare socket sends raw bytes here, so the sizes are exact and no packet header is added.
    const SOCKET sender = OpenSocket(SOCK_DGRAM);
    const std::string longest(kMaxDatagram, 'x');
    const std::string pastRecord(kMaxReceivedPacket + 1, 'y');
    ASSERT_EQ(SendDatagramTo(sender, longest.data(), static_cast<int>(longest.size()), kLoopback, manager->m_port),
              kMaxDatagram);
    SendDatagramTo(sender, pastRecord.data(), static_cast<int>(pastRecord.size()), kLoopback, manager->m_port);
    CloseSocket(sender);

    // Both sizes must come back unchanged: the longest datagram, and one that is a single byte
    // longer than a record.
    std::vector<int> counts;  // -1 for a dropped datagram
    window.onEvent = [&](const SocketEvent&) {
        auto buffer = std::make_unique<RecvBuffer>();
        counts.push_back(manager->ReceiveDatagram(buffer.get()) ? buffer->count : -1);
    };
    ASSERT_TRUE(PumpUntil([&] { return counts.size() == 2; }));
    EXPECT_EQ(counts, (std::vector<int>{kMaxDatagram, kMaxReceivedPacket + 1}));
}

// The settings are changed after the manager was built, so this also shows that the header is made
// from their current values. FaceImage 7 and the 100 entries of the head picture appear as the
// fields 7 and 100, and the given number 42 is both sent and returned.
TEST_F(MsgManagerTest, HeaderCarriesTheSettings)
{
    settings->FaceImage = 7;
    settings->StatusValue = 0x80;
    settings->UserCustomHeadPic.assign(100, 1);
    settings->AllBlackList = 1;
    char buffer[kMaxPacketSize];
    int length = 0;
    EXPECT_EQ(manager->BuildPacket(buffer, 42, 1, nullptr, nullptr, &length, 0, 0), 42);
    const std::string expected = "1_qzh4_7#-1#"s + manager->m_macText +
                                 "#100#0#0#2.5a:42:" + manager->m_userName + ":" + manager->m_hostName +
                                 ":1:";
    // The length counts the closing NUL, so the expected string needs one added by hand.
    EXPECT_EQ(std::string(buffer, length), expected + '\0');
}

// /proc/net/igmp lists the groups joined on each interface, the group as the hex of its stored value.
int LoopbackMemberships(DWORD group)
{
    std::ifstream table("/proc/net/igmp");
    std::string line;
    bool onLoopback = false;
    char groupText[9];
    std::snprintf(groupText, sizeof groupText, "%08X", group);
    while (std::getline(table, line)) {
        // A line that does not begin with a tab names an interface, and the tabbed lines below it
        // are that interface's groups. The flag thus says whose groups are being read.
        if (!line.empty() && line[0] != '\t') {
            onLoopback = line.find("\tlo ") != std::string::npos;
        } else if (onLoopback && line.find(groupText) != std::string::npos) {
            // The group's line holds the group, then its number of users. That number is the
            // result, or 0 when the loopback interface does not list the group.
            std::istringstream fields(line);
            std::string name;
            int users = 0;
            fields >> name >> users;
            return users;
        }
    }
    return 0;
}

TEST_F(MsgManagerTest, JoinsTheGroupOnceOnItsOwnInterface)
{
    EXPECT_EQ(GetIntOption(manager->m_udpSocket, IPPROTO_IP, IP_MULTICAST_TTL), 16);
    EXPECT_EQ(GetIntOption(manager->m_udpSocket, IPPROTO_IP, IP_MULTICAST_LOOP), 1);
    // Other sockets on the machine may be in the group too, so the checks compare with the count
    // found at the start.
    const int before = LoopbackMemberships(manager->m_groupAddress);
    manager->JoinGroupAddr();
    // The second call must not add a membership, so the count rises by one and not by two.
    manager->JoinGroupAddr();
    EXPECT_TRUE(manager->m_joined);
    EXPECT_EQ(LoopbackMemberships(manager->m_groupAddress), before + 1);

    ASSERT_TRUE(manager->ResetSockets());  // the new socket joins again
    // The old socket's membership ends when it is closed and the new socket adds its own, so the
    // count stays at before + 1.
    EXPECT_EQ(LoopbackMemberships(manager->m_groupAddress), before + 1);
    manager->LeaveGroupAddr();
    EXPECT_FALSE(manager->m_joined);
    EXPECT_EQ(LoopbackMemberships(manager->m_groupAddress), before);
}

TEST_F(MsgManagerTest, ResetBindsAgainAndSelectionFollows)
{
    const auto peer = MakePeer();
    ASSERT_TRUE(manager->ResetSockets());
    // The event selection belonged to the old sockets, so it is asked for again on the new ones;
    // the datagram below is noticed through it.
    ASSERT_TRUE(manager->AsyncSelect(window.GetSafeHwnd()));
    int packets = 0;
    window.onEvent = [&](const SocketEvent&) {
        auto packet = std::make_unique<MsgPacket>();
        // ReceivePacket's result adds 1 for a packet and 0 for none, so a failed read is not taken
        // for the expected datagram.
        packets += manager->ReceivePacket(packet.get());
    };
    ASSERT_TRUE(peer->SendToAddr(kLoopback, manager->m_port, 0x20, "again", nullptr, 0, 0));
    EXPECT_TRUE(PumpUntil([&] { return packets == 1; }));
}

TEST_F(MsgManagerTest, TransferConnectionsAreAcceptedConnectedAndClosed)
{
    const auto peer = MakePeer();
    EventWindow peerWindow;
    ASSERT_TRUE(peer->AsyncSelect(peerWindow.GetSafeHwnd()));
    TcpConnection incoming;
    // The connection is accepted inside the pump, when the peer's window hears FD_ACCEPT. Connect
    // below returns before that, so both ends are awaited together.
    peerWindow.onEvent = [&](const SocketEvent& event) {
        if (event.event == FD_ACCEPT) {
            ASSERT_TRUE(peer->AcceptConnection(peerWindow.GetSafeHwnd(), &incoming));
        }
    };

    TcpConnection outgoing;
    outgoing.address = kLoopback;
    outgoing.port = peer->m_port;
    ASSERT_TRUE(manager->Connect(window.GetSafeHwnd(), &outgoing));
    EXPECT_FALSE(outgoing.incoming);
    ASSERT_TRUE(PumpUntil([&] { return window.Saw(outgoing.socket, FD_CONNECT) && incoming.connected; }));
    EXPECT_EQ(window.ErrorOf(outgoing.socket, FD_CONNECT), 0);
    EXPECT_TRUE(incoming.incoming);
    EXPECT_EQ(incoming.address, kLoopback);
    // Adding one turns an all-ones tick into 0, so this fails only if openedTick holds that value.
    EXPECT_NE(incoming.openedTick + 1, 0u);

    CAsyncSocket writer;
    // The writer takes over the outgoing socket and closes it further down, so only the incoming
    // one is closed by hand.
    writer.Attach(outgoing.socket);
    ASSERT_EQ(writer.Send("request", 7), 7);
    ASSERT_TRUE(PumpUntil([&] { return peerWindow.Saw(incoming.socket, FD_READ); }));
    char request[8] = {};
    // The request is read with a plain recv on a blocking socket. Its 7 bytes leave the eighth of
    // the zeroed buffer as the closing NUL.
    ASSERT_TRUE(MakeConnectionBlocking(peerWindow.GetSafeHwnd(), &incoming));
    EXPECT_EQ(::recv(incoming.socket, request, 7, 0), 7);
    EXPECT_STREQ(request, "request");
    // Events are asked for again before the writer closes, as the test then waits for the FD_CLOSE
    // that reports it.
    ASSERT_TRUE(SelectConnectionEvents(peerWindow.GetSafeHwnd(), &incoming));
    writer.Close();
    EXPECT_TRUE(PumpUntil([&] { return peerWindow.Saw(incoming.socket, FD_CLOSE); }));
    CloseSocket(incoming.socket);

    window.events.clear();  // descriptors are reused
    TcpConnection refused;
    refused.address = kLoopback;
    refused.port = htons(FindFreePort());
    // Connect may also fail at once. In that case there is no event to wait for and nothing to
    // close.
    if (manager->Connect(window.GetSafeHwnd(), &refused)) {
        ASSERT_TRUE(PumpUntil([&] { return window.Saw(refused.socket, FD_CONNECT); }));
        EXPECT_EQ(window.ErrorOf(refused.socket, FD_CONNECT), ECONNREFUSED);
        CloseSocket(refused.socket);
    }
}

// A transfer connection's send buffer: the usual setting lies below the system's ceiling, so the system
// keeps tuning it to the link (pinned at twice the setting, it held a served file well below a plain
// sendfile's pace); a size beyond the ceiling is set as SetBufferSize sets it.
TEST_F(MsgManagerTest, TransferConnectionsKeepTheSystemsBufferTuningBelowItsCeiling)
{
    const int ceiling = TunedBufferCeiling(SO_SNDBUF);
    ASSERT_GT(ceiling, 0);
    // Setting a size above the ceiling on a spare socket shows what this system really grants for
    // it, which need not be the size asked for. The second round compares with that value.
    const SOCKET reference = OpenSocket(SOCK_STREAM);
    ASSERT_EQ(SetBufferSize(reference, SO_SNDBUF, ceiling + 4096), 0);
    const int setAboveCeiling = GetIntOption(reference, SOL_SOCKET, SO_SNDBUF);
    CloseSocket(reference);
    for (const int configured : {262144, ceiling + 4096}) {
        SCOPED_TRACE(configured);
        const auto peer = MakePeer();
        // Changed after the peer was built but before a connection is accepted; the value has to
        // be picked up by then.
        peerSettings->TCPBUFMAX_STR = configured;
        EventWindow peerWindow;
        ASSERT_TRUE(peer->AsyncSelect(peerWindow.GetSafeHwnd()));
        TcpConnection incoming;
        peerWindow.onEvent = [&](const SocketEvent& event) {
            if (event.event == FD_ACCEPT) ASSERT_TRUE(peer->AcceptConnection(peerWindow.GetSafeHwnd(), &incoming));
        };
        TcpConnection outgoing;
        outgoing.address = kLoopback;
        outgoing.port = peer->m_port;
        ASSERT_TRUE(manager->Connect(window.GetSafeHwnd(), &outgoing));
        ASSERT_TRUE(PumpUntil([&] { return incoming.connected; }));
        // Measured on the accepted end, since that one belongs to the peer whose setting was
        // changed. A pinned buffer of 262144 would read back as 524288, so any other value shows
        // that the size was left to the system.
        const int held = GetIntOption(incoming.socket, SOL_SOCKET, SO_SNDBUF);
        if (configured > ceiling)
            EXPECT_EQ(held, setAboveCeiling);
        else
            EXPECT_NE(held, 2 * configured);
        CloseSocket(incoming.socket);
        CloseSocket(outgoing.socket);
        window.events.clear();  // descriptors are reused
    }
}

// The transfers' default handling of the listener, counting the events.
class CountingTransfers : public TransferHandler {
public:
    void OnTcpEvent(WPARAM socket, LPARAM event) override
    {
        // Counted before the default handling runs, so an event is counted whatever that handling
        // does with it.
        ++tcpEvents;
        TransferHandler::OnTcpEvent(socket, event);
    }
    int tcpEvents = 0;
};

// True once the peer has closed the connection (it may still be connecting before that).
bool ClosedByPeer(SOCKET socket)
{
    char byte;
    const ssize_t got = ::recv(socket, &byte, 1, MSG_DONTWAIT);
    // An orderly close reads as 0 bytes, and an error such as a reset counts as closed too. EAGAIN
    // means open but quiet, and ENOTCONN that the connection is not made yet. MSG_DONTWAIT keeps
    // the call from blocking the pump that asks this question again and again.
    return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOTCONN);
}

TEST_F(MsgManagerTest, ListenerConnectionsAreClosedAtOneEventEach)
{
    CountingTransfers transfers;
    EngineWithoutWindows engine;
    engine.Handlers().transfers = &transfers;
    engine.CreateWindowHandle();
    engine.SetManager(manager.get());
    // Moves the manager's events from the fixture's window to the engine's, which passes the
    // listener's events on to the transfers handler.
    ASSERT_TRUE(manager->AsyncSelect(engine.GetSafeHwnd()));
    for (const int count : {1, 6}) {  // six fill the listener's queue
        transfers.tcpEvents = 0;
        std::vector<SOCKET> clients;
        for (int i = 0; i < count; ++i) {
            clients.push_back(OpenSocket(SOCK_STREAM));
            // Clients and listener share this thread. A blocking connect that had to wait for room
            // in the queue would keep the pump from running, so the clients don't block and the
            // result of ConnectSocket is not looked at.
            ASSERT_EQ(SetNonBlocking(clients.back(), true), 0);
            ConnectSocket(clients.back(), kLoopback, manager->m_port);
        }
        const bool allClosed =
            PumpUntil([&] { return std::all_of(clients.begin(), clients.end(), ClosedByPeer); });
        // Leaves time for late events, which would push the count above the number of connections.
        // The closed ones are counted afterwards for the failure text.
        PumpFor(100ms);
        const auto closed = std::count_if(clients.begin(), clients.end(), ClosedByPeer);
        for (const SOCKET client : clients)
            CloseSocket(client);
        EXPECT_TRUE(allClosed) << closed << " of " << count << " connections closed";
        EXPECT_LE(transfers.tcpEvents, count) << count << " connections";
    }
    // The engine is a local of this test and the manager belongs to the fixture, so the two are
    // parted before the engine goes.
    engine.SetManager(nullptr);
}

TEST_F(MsgManagerTest, PluginDataConnectionsGoToTheirServerOrAreClosed)
{
    for (const bool withServer : {true, false}) {
        SOCKET served = INVALID_SOCKET;
        if (withServer) {
            // The callback only notes the socket. Closing it is left to the test, which plays the
            // server.
            manager->m_serveDataConnection = [&](SOCKET socket) { served = socket; };
        } else {
            manager->m_serveDataConnection = nullptr;
        }
        // Set by the client thread and read by this one, hence atomic. Receive gives 0 for a
        // closed connection and a negative value on error, so -2 stands for "no answer yet".
        std::atomic<int> received{-2};
        // The client blocks in connect and receive, so it needs its own thread while this one
        // pumps the events that get it served.
        std::thread client([&] {
            CAsyncSocket connection;
            connection.Attach(OpenSocket(SOCK_STREAM));
            // The inner swap yields the twin port's number, the outer one puts it in network
            // order. For portA 20000 the client connects to port 8270.
            if (ConnectSocket(connection.GetSocketHandle(), kLoopback, htons(htons(portA))) != 0) return;
            const timeval limit{5, 0};  // a listener that never answers fails the test instead of hanging it
            setsockopt(connection.GetSocketHandle(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            char reply[1];
            received = connection.Receive(reply, sizeof reply);
        });
        if (withServer) {
            EXPECT_TRUE(PumpUntil([&] { return served != INVALID_SOCKET; }));
            CloseSocket(served);  // the server owns the connection
        }
        EXPECT_TRUE(PumpUntil([&] { return received != -2; }));
        client.join();
        // Both rounds end in an orderly close: by the test as the server, or by the manager when
        // no server is set.
        EXPECT_EQ(received, 0) << withServer;
    }
}

TEST_F(MsgManagerTest, GroupTextsAreEncipheredWithTheRoomKeyOrTheMac)
{
    const BYTE text[] = "0123456789abcdef";
    BYTE cipher[32];
    BYTE plain[32];
    const BYTE key[] = "room key";
    // Padding fills up blocks of 8 bytes, so 10 bytes become 16. A zero byte follows the cipher
    // text but is not counted in the result.
    EXPECT_EQ(manager->EncryptGroupText(text, 10, cipher, sizeof cipher, key, 8), 16);
    EXPECT_EQ(cipher[16], 0);
    EXPECT_EQ(manager->DecryptGroupText(cipher, 16, plain, sizeof plain, key, 8), 10);
    // plain is not initialised, so this comparison depends on DecryptGroupText ending the text
    // with a NUL.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(plain)), "0123456789");

    // A text that already fills its blocks gets a whole block of padding, so 16 bytes become 24.
    // Without a key the MAC text serves as one, as the decryption below with m_macText shows.
    EXPECT_EQ(manager->EncryptGroupText(text, 16, cipher, sizeof cipher, nullptr, 0), 24);
    const auto* mac = reinterpret_cast<const BYTE*>(manager->m_macText);
    const int macLength = static_cast<int>(std::strlen(manager->m_macText));
    EXPECT_EQ(manager->DecryptGroupText(cipher, 24, plain, sizeof plain, mac, macLength), 16);
    EXPECT_EQ(manager->DecryptGroupText(cipher, 24, plain, 8, mac, macLength), 0);  // no room: refused
    // The padded text needs 24 bytes and only 20 are offered; the result is 0, not a shortened
    // cipher text.
    EXPECT_EQ(manager->EncryptGroupText(text, 16, cipher, 20, key, 8), 0);
    std::vector<BYTE> huge(16385);
    // Padded to whole blocks, 16385 bytes would take 16392, more than the room given.
    EXPECT_EQ(manager->EncryptGroupText(huge.data(), 16385, huge.data(), 16385, key, 8), 0);
}

// Inside a private network namespace: a veth end with two addresses, the manager bound to the second.
// Bound to that unicast address the socket would hear neither the subnet's broadcasts nor the group;
// and the system would send from the interface's first address. Needs root and iproute2.
TEST(MsgManagerBinding, AddressBoundManagerHearsBroadcastAndGroupAndSendsFromIt)
{
    const WORD port = 2425;
    const WORD listenerPort = 2426;
    bool isolated = false;
    int status = -1;
    bool initialised = false;
    DWORD localAddress = 0;
    std::vector<std::string> received;  // the bodies the manager received, in order
    DWORD sentFrom = 0;
    // unshare moves only the calling thread to the new namespace, so the work is done in a thread
    // of its own and the other tests keep their network. The results go into locals that are read
    // after the join, which makes locks needless.
    std::thread worker([&] {
        if (unshare(CLONE_NEWNET) != 0) return;
        isolated = true;
        // The shell is started from this thread and so inherits the private namespace; the
        // addresses are set up there and not on the machine's own network.
        status = std::system(
            "ip link set lo up && ip link add v0 type veth peer name v1 &&"
            " ip addr add 198.18.5.1/24 broadcast + dev v0 && ip addr add 198.18.5.9/24 dev v0 &&"
            " ip link set v1 up && ip link set v0 up");
        if (status != 0) return;
        CSettings settings;
        settings.NeedIPAddress = 1;
        settings.IPAddressValue = ntohl(inet_addr("198.18.5.9"));
        CMsgManager manager(0, port, &settings);
        initialised = manager.m_initialised;
        localAddress = manager.m_localAddress;
        if (!initialised) return;
        // Joined before the datagrams are sent, or the one to the group would have no receiver.
        manager.JoinGroupAddr();

        const SOCKET other = OpenSocket(SOCK_DGRAM);
        BindSocket(other, 0, htons(listenerPort));
        SetIntOption(other, SOL_SOCKET, SO_BROADCAST, 1);
        // Group datagrams leave through the interface holding this address, which is the veth end
        // the manager listens on.
        SetMulticastInterface(other, inet_addr("198.18.5.1"));
        // Each datagram carries its own target address as its text, so the bodies received tell
        // which of the two ways worked.
        for (const char* target : {"198.18.5.255", "226.81.9.8"})
            SendDatagramTo(other, target, static_cast<int>(std::strlen(target)) + 1, inet_addr(target),
                           htons(port));
        auto buffer = std::make_unique<RecvBuffer>();
        // Stops after two bodies or after two seconds without a datagram, so a deaf socket fails
        // the comparison below and does not hang the test.
        while (received.size() < 2 && WaitForSocket(manager.m_udpSocket, false, 2000) == 1)
            if (manager.ReceiveDatagram(buffer.get())) received.emplace_back(buffer->data);

        // Goes to the broadcast address so that the system has to pick a sender address. The
        // listener reads it from the datagram and expects .9, not the interface's first address
        // .1.
        manager.SendRawText(inet_addr("198.18.5.255"), htons(listenerPort), "entry");
        sockaddr_in from{};
        char text[16] = {};
        if (WaitForSocket(other, false, 2000) == 1 &&
            ReceiveDatagramFrom(other, text, sizeof text, &from) > 0)
            sentFrom = from.sin_addr.s_addr;
        CloseSocket(other);
    });
    worker.join();
    if (!isolated) GTEST_SKIP() << "needs root for a private network namespace";
    ASSERT_EQ(status, 0) << "ip could not set up the namespace";
    ASSERT_TRUE(initialised);
    EXPECT_EQ(localAddress, inet_addr("198.18.5.9"));
    EXPECT_EQ(received, (std::vector<std::string>{"198.18.5.255", "226.81.9.8"}));
    EXPECT_EQ(sentFrom, inet_addr("198.18.5.9"));
}

class BindFailureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // answer is read when the prompt comes up, so a test can change it between two managers
        // without setting a new script.
        SetPromptScript([this](const PromptRecord& prompt) {
            prompts.push_back(prompt.text);
            return answer;
        });
    }
    void TearDown() override { SetPromptScript({}); }

    std::vector<std::string> prompts;
    int answer = IDOK;
};

TEST_F(BindFailureTest, AnAddressThatIsNotLocalOffersToUnbind)
{
    const std::string question = "绑定端口错误，原因可能是您绑定的IP或MAC地址不正确。您是否要取消绑定重试？";
    auto settings = LoopbackSettings();
    // An address expected on no interface of this machine, so the bind fails whatever the port.
    settings->IPAddressValue = ntohl(inet_addr("198.18.0.99"));
    answer = IDNO;
    // The constructor asks the question itself. With IDNO it gives up and leaves the manager
    // uninitialised after a single prompt.
    CMsgManager refused(0, FindFreePort(), settings.get());
    EXPECT_FALSE(refused.m_initialised);
    EXPECT_EQ(prompts, std::vector<std::string>{question});

    prompts.clear();
    answer = IDYES;
    // With IDYES the constructor clears both binding flags in the caller's settings and binds
    // again. The manager then names the machine's own address as its local one.
    CMsgManager unbound(0, FindFreePort(), settings.get());
    EXPECT_TRUE(unbound.m_initialised);
    EXPECT_EQ(prompts, std::vector<std::string>{question});
    EXPECT_EQ(settings->NeedIPAddress, 0);
    EXPECT_EQ(settings->NeedMacAddress, 0);
    EXPECT_EQ(unbound.m_localAddress, GetLocalIpv4Address());
}

TEST_F(BindFailureTest, APortInUseLeavesTheManagerUninitialised)
{
    const WORD port = FindFreePort();
    const SOCKET holder = OpenSocket(SOCK_DGRAM);
    // Only the UDP port is held, and that is enough to make the manager fail.
    ASSERT_EQ(BindSocket(holder, kLoopback, htons(port)), 0);
    auto settings = LoopbackSettings();
    CMsgManager manager(0, port, settings.get());
    // Closed only after the constructor has run, since the port must be taken while the manager
    // tries to bind.
    CloseSocket(holder);
    EXPECT_FALSE(manager.m_initialised);
    // A port in use brings a text with the error number and no offer to unbind, unlike an address
    // that is not local.
    EXPECT_EQ(prompts, std::vector<std::string>{"绑定端口错误，如您正使用Tovik或IPMsg，请先退出. error = " +
                                                std::to_string(EADDRINUSE)});
}

}  // namespace
