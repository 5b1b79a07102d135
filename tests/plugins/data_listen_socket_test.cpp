#include "plugins/data_listen_socket.h"

#include "common/byte_buffer.h"
#include "platform/async_socket.h"
#include "platform/com_ptr.h"
#include "platform/com_text.h"
#include "platform/message_window.h"
#include "plugin_folder_fixture.h"
#include "plugins/data_object_stream.h"
#include "plugins/plugin_data_intake.h"
#include "plugins/tk_data.h"
#include "plugins/tk_module_site.h"
#include "support/pump_events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::string_literals;

namespace {

// What the data channel answers a peer on `end` that names a plug-in; empty for nothing.
std::string AskForPlugin(int end)
{
    CAsyncSocket peer;
    peer.Attach(end);
    char block[40] = "{00000000-0000-0000-0000-000000000000}";
    if (peer.Send(block, sizeof block) != static_cast<int>(sizeof block)) return {};
    char reply[6] = {};
    if (peer.Receive(reply, sizeof reply) != 6) return {};
    return std::string(reply, 6);
}

int ThreadCount()
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        (void)entry;
        ++count;
    }
    return count;
}

// True once the serving side has closed its end.
bool ClosedByServer(int end)
{
    char byte;
    return ::recv(end, &byte, 1, MSG_DONTWAIT) == 0;
}

// True once the serving side has closed its end, also when it closed with bytes unread (a reset).
bool GoneOrReset(int end)
{
    char byte;
    const ssize_t got = ::recv(end, &byte, 1, MSG_DONTWAIT);
    return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

}  // namespace

TEST(DataListenSocket, AnswersAnyNamedPluginThatNoneRunsHere)
{
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    CDataListenSocket().ServeDataConnection(ends[0]);
    EXPECT_EQ(AskForPlugin(ends[1]), "NODLL\0"s);
}

TEST(DataListenSocket, SilentConnectionsHoldFewThreads)
{
    const int threadsBefore = ThreadCount();
    std::vector<int> silent;
    for (int i = 0; i < 60; ++i) {
        int ends[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        CDataListenSocket().ServeDataConnection(ends[0]);
        silent.push_back(ends[1]);
    }
    // From one address, each newer connection takes the place of the oldest, whose thread ends at once.
    EXPECT_TRUE(PumpUntil([&] { return ThreadCount() - threadsBefore <= 16; }));
    EXPECT_TRUE(PumpUntil([&] { return std::count_if(silent.begin(), silent.end(), ClosedByServer) >= 60 - 16; }));
    // The silent peers go, and a peer that names a plug-in is answered again.
    for (const int end : silent)
        ::close(end);
    EXPECT_TRUE(PumpUntil([&] { return ThreadCount() <= threadsBefore; }));
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    CDataListenSocket().ServeDataConnection(ends[0]);
    EXPECT_EQ(AskForPlugin(ends[1]), "NODLL\0"s);
}

namespace {

// Takes the images in as the main window does, and keeps what each intake answered.
class ImageReceiver : public MessageWindow {
public:
    explicit ImageReceiver(const CPluginList& plugins) : m_plugins(plugins) { CreateWindowHandle(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_PLUGIN_DATA) return MessageWindow::WindowProc(message, wParam, lParam);
        UntakenPluginData texts;
        untaken.push_back(TakeInPluginData(m_plugins, *reinterpret_cast<CByteBuffer*>(wParam),
                                           static_cast<DWORD>(lParam), &texts));
        tips.push_back(texts);
        return 0;
    }
    std::vector<BOOL> untaken;
    std::vector<UntakenPluginData> tips;

private:
    const CPluginList& m_plugins;
};

// A TCP connection on loopback from the source address (host order): the accepted end goes to the
// channel, the other is the peer's.
int ConnectToChannel(const CDataListenSocket& channel = CDataListenSocket(), DWORD source = INADDR_LOOPBACK)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener);
        return -1;
    }
    const int peer = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(source);
    ::bind(peer, reinterpret_cast<sockaddr*>(&from), sizeof from);
    ::connect(peer, reinterpret_cast<sockaddr*>(&address), sizeof address);
    const_cast<CDataListenSocket&>(channel).ServeDataConnection(::accept(listener, nullptr, nullptr));
    ::close(listener);
    return peer;
}

// Names the plug-in as a sending host does and, after "OKDLL", sends the set's image and closes.
std::string SendSet(const char* clsidText, const char* key)
{
    const int peer = ConnectToChannel();
    char block[40] = {};
    std::strncpy(block, clsidText, sizeof block - 1);
    ::send(peer, block, sizeof block, 0);
    char reply[6] = {};
    ::recv(peer, reply, sizeof reply, MSG_WAITALL);
    if (std::string(reply, 6) == "OKDLL\0"s) {
        auto set = ComPtr<CTKData>::Adopt(new CTKData);
        set->SetString(ScopedBstr("TK_Key"), ScopedBstr(key));
        set->SetString(ScopedBstr("TK_ModuleClsID"), ScopedBstr(clsidText));
        set->SetString(ScopedBstr("TK_Sender"), ScopedBstr("198.18.9.9"));
        set->SetString(ScopedBstr("TK_TipTitle"), ScopedBstr("邀请"));
        set->SetString(ScopedBstr("TK_TipYesButtonName"), ScopedBstr("接受"));
        CByteBuffer image;
        CDataObjectStream(set.Get()).Serialize(&image, TRUE);
        ::send(peer, image.GetData(), image.GetLength(), 0);
    }
    ::close(peer);
    return std::string(reply, 6);
}

using DataChannelTest = PluginFolderTest;

TEST_F(DataChannelTest, RunningPluginsGetTheSetsSentToThem)
{
    Install("tk_test_plugin.so", "recorder.so");
    std::strcpy(settings.PluginsPauseClsid, (std::string(kClassB) + "|").c_str());
    list.LoadPlugins();
    ImageReceiver receiver(list);
    ConnectPluginDataChannel(&list, receiver.GetSafeHwnd());

    EXPECT_EQ(SendSet(kClassB, "take-1"), "NODLL\0"s);  // paused
    EXPECT_EQ(SendSet("{00000000-0000-0000-0000-000000000000}", "take-1"), "NODLL\0"s);
    EXPECT_EQ(SendSet(kClassA, "take-1"), "OKDLL\0"s);
    ASSERT_TRUE(PumpUntil([&] { return receiver.untaken.size() == 1; }));
    EXPECT_FALSE(receiver.untaken[0]);
    EXPECT_EQ(SendSet(kClassA, "keep-1"), "OKDLL\0"s);
    ASSERT_TRUE(PumpUntil([&] { return receiver.untaken.size() == 2; }));
    EXPECT_TRUE(receiver.untaken[1]);
    ConnectPluginDataChannel(nullptr, nullptr);
    EXPECT_EQ(SendSet(kClassA, "take-2"), "NODLL\0"s);

    const auto lines = LogLines();
    EXPECT_EQ(
        std::vector<std::string>(lines.begin() + 2, lines.end()),
        (std::vector<std::string>{"A event 1 take-1", "A took take-1 from 127.0.0.1", "A event 1 keep-1"}));
    // The sender named to the plug-in is the address the set came from, not the one it claims.
    ComPtr<IDispatch> kept;
    ASSERT_EQ(list.FindSite(kClassA)->GetData(ScopedBstr("keep-1"), VARIANT_FALSE, kept.Out()), S_OK);
    ScopedBstr sender;
    static_cast<ITKData*>(kept.Get())->GetString(ScopedBstr("TK_Sender"), sender.Out());
    EXPECT_EQ(sender.Gbk(), "127.0.0.1");
    // What the tip of the untaken set shows and how it finds the plug-in again.
    const UntakenPluginData& tip = receiver.tips[1];
    EXPECT_EQ(tip.clsidText, kClassA);
    EXPECT_EQ(tip.key, "keep-1");
    EXPECT_EQ(tip.sender, "127.0.0.1");
    EXPECT_EQ(tip.title, "邀请");
    EXPECT_EQ(tip.yesButton, "接受");
    EXPECT_EQ(tip.noButton, "");
}

TEST(DataListenSocket, OneAddressGetsOnlyAFewConnectionsAtOnce)
{
    std::vector<int> silent;
    for (int i = 0; i < 5; ++i)
        silent.push_back(ConnectToChannel());
    // The fifth from the same address takes the place of the first, which is closed at once; the
    // others wait for their name.
    EXPECT_TRUE(PumpUntil([&] { return ClosedByServer(silent[0]); }));
    EXPECT_EQ(std::count_if(silent.begin() + 1, silent.end(), ClosedByServer), 0);
    for (const int end : silent)
        ::close(end);
}

TEST(DataListenSocket, StrangersShareAFewConnectionsSoThatListedHostsFindRoom)
{
    constexpr DWORD kListed = 0x7F000009;  // 127.0.0.9
    CDataListenSocket channel([](DWORD address) {
        return ntohl(address) == kListed ? SourceClass::kListed : SourceClass::kStranger;
    });
    // Two strangers' addresses, four silent connections each: the strangers' pool holds four in all
    // (fewer while an earlier test's connections go), each address four.
    std::vector<int> strangers;
    for (const DWORD source : {0x7F000002u, 0x7F000003u})
        for (int i = 0; i < 4; ++i)
            strangers.push_back(ConnectToChannel(channel, source));
    EXPECT_GE(std::count_if(strangers.begin(), strangers.end(), ClosedByServer), 4);
    // A listed host is served meanwhile.
    const int listed = ConnectToChannel(channel, kListed);
    EXPECT_EQ(AskForPlugin(listed), "NODLL\0"s);
    for (const int end : strangers)
        ::close(end);
}

TEST(DataListenSocket, ListedHostsLeaveRoomForTheHostsTheUserMarked)
{
    // 127.0.0.2 to .5 are listed, .9 marked.
    CDataListenSocket channel([](DWORD address) {
        return ntohl(address) == 0x7F000009 ? SourceClass::kMarked : SourceClass::kListed;
    });
    std::vector<int> listed;
    for (const DWORD source : {0x7F000002u, 0x7F000003u, 0x7F000004u, 0x7F000005u})
        for (int i = 0; i < 4; ++i)
            listed.push_back(ConnectToChannel(channel, source));
    // Twelve at most for the listed hosts (fewer while an earlier test's connections go).
    EXPECT_GE(std::count_if(listed.begin(), listed.end(), ClosedByServer), 4);
    const int marked = ConnectToChannel(channel, 0x7F000009);
    EXPECT_EQ(AskForPlugin(marked), "NODLL\0"s);
    for (const int end : listed)
        ::close(end);
}

// An image of a set from the test plug-in's peer: its key, and a text of that many bytes.
void SetImage(CByteBuffer& image, const char* key, std::size_t textBytes)
{
    auto set = ComPtr<CTKData>::Adopt(new CTKData);
    set->SetString(ScopedBstr("TK_Key"), ScopedBstr(key));
    set->SetString(ScopedBstr("TK_ModuleClsID"), ScopedBstr(kClassA));
    set->SetString(ScopedBstr("text"), ScopedBstr(std::string(textBytes, 'x')));
    CDataObjectStream(set.Get()).Serialize(&image, TRUE);
}

std::vector<std::string> HeldKeys(CTKModuleSite& site)
{
    std::vector<std::string> keys;
    for (const CTKModuleSite::HeldData& held : site.UntakenData())
        keys.push_back(held.key);
    return keys;
}

TEST_F(DataChannelTest, UntakenSetsStayWithinTheLimitsTheOldestGoingFirst)
{
    Install("tk_test_plugin.so", "recorder.so");
    list.LoadPlugins();
    CTKModuleSite& site = *list.FindSite(kClassA);
    UntakenDataLimits limits;
    limits.sets = {2, 3, 3};
    limits.bytes.perAddress = 64 * 1024;
    const DWORD a = htonl(0xC6120001), b = htonl(0xC6120002), c = htonl(0xC6120003);

    std::vector<std::uint64_t> numbers;
    auto arrive = [&](const char* key, DWORD from, std::size_t textBytes = 0) {
        CByteBuffer image;
        SetImage(image, key, textBytes);
        UntakenPluginData tip;
        const BOOL left = TakeInPluginData(list, image, from, &tip, limits);
        numbers.push_back(tip.number);
        return std::make_pair(left, tip.dropped);
    };
    EXPECT_EQ(arrive("keep-1", a), std::make_pair(TRUE, std::vector<std::uint64_t>{}));
    EXPECT_EQ(arrive("keep-2", a), std::make_pair(TRUE, std::vector<std::uint64_t>{}));
    // A sender's third set takes the place of its first; another sender's set that passes the bound
    // of all takes the place of the oldest left.
    EXPECT_EQ(arrive("keep-3", a), std::make_pair(TRUE, std::vector<std::uint64_t>{numbers[0]}));
    EXPECT_EQ(arrive("keep-4", b), std::make_pair(TRUE, std::vector<std::uint64_t>{}));
    EXPECT_EQ(HeldKeys(site), (std::vector<std::string>{"keep-2", "keep-3", "keep-4"}));
    EXPECT_EQ(arrive("keep-5", c), std::make_pair(TRUE, std::vector<std::uint64_t>{numbers[1]}));
    EXPECT_EQ(HeldKeys(site), (std::vector<std::string>{"keep-3", "keep-4", "keep-5"}));

    // A set that would hold more than a sender may is not even made: the plug-in never hears of it.
    EXPECT_EQ(arrive("keep-big", c, 40 * 1024).first, FALSE);
    EXPECT_EQ(HeldKeys(site), (std::vector<std::string>{"keep-3", "keep-4", "keep-5"}));
    const auto lines = LogLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "A event 1 keep-big"), 0);

    // A tip's set comes first for the plug-in that looks its key up.
    site.BringForward(numbers[4]);
    EXPECT_EQ(HeldKeys(site), (std::vector<std::string>{"keep-5", "keep-3", "keep-4"}));
}

TEST_F(DataChannelTest, ATrickleIsDroppedWithinSecondsNotAtTheSetsDeadline)
{
    Install("tk_test_plugin.so", "recorder.so");
    list.LoadPlugins();
    ConnectPluginDataChannel(&list, nullptr);
    const int peer = ConnectToChannel();
    char block[40] = {};
    std::strncpy(block, kClassA, sizeof block - 1);
    ::send(peer, block, sizeof block, 0);
    char reply[6] = {};
    ASSERT_EQ(::recv(peer, reply, sizeof reply, MSG_WAITALL), 6);
    ASSERT_EQ(std::string(reply, 6), "OKDLL\0"s);
    // A byte every 200 ms: never a stall, but far below the minimum rate.
    const auto began = std::chrono::steady_clock::now();
    const auto since = [&] { return std::chrono::steady_clock::now() - began; };
    while (!GoneOrReset(peer) && since() < std::chrono::seconds(40)) {
        ::send(peer, "x", 1, MSG_NOSIGNAL);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_LT(since(), std::chrono::seconds(10));
    ::close(peer);
    ConnectPluginDataChannel(nullptr, nullptr);
}

}  // namespace
