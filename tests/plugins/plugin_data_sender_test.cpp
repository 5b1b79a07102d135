#include "plugins/plugin_data_sender.h"

#include "platform/com_ptr.h"
#include "platform/com_text.h"
#include "platform/message_window.h"
#include "plugin_folder_fixture.h"
#include "plugins/tk_data.h"
#include "plugins/tk_module_site.h"
#include "support/pump_events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <chrono>
#include <mutex>
#include <condition_variable>
#include <vector>

using namespace std::string_literals;

namespace {

// Hands the sends to the data channel's sender on the port the test's peer listens on.
class LoopbackSiteHost : public ModuleSiteHost {
public:
    explicit LoopbackSiteHost(unsigned port) { m_sender.SetMessengerPort(port); }
    PluginSendJobs* SendJobs() const override { return &m_sender; }

private:
    mutable PluginDataSender m_sender;
};

// Raises each outcome on the sending plug-in's site, as the main window does.
class ResultReceiver : public MessageWindow {
public:
    explicit ResultReceiver(const CPluginList& plugins) : m_plugins(plugins) { CreateWindowHandle(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_PLUGIN_SEND_RESULT) return MessageWindow::WindowProc(message, wParam, lParam);
        const auto& result = *reinterpret_cast<const PluginSendResult*>(wParam);
        m_plugins.FindSite(result.clsidText.c_str())
            ->FireOnSendDataResult(result.address.c_str(), result.key.c_str(), result.result);
        return 0;
    }

private:
    const CPluginList& m_plugins;
};

// A host on loopback that answers each connection's name block with `answer` (nothing when empty)
// and keeps all the bytes each connection sent, until it closed.
class LoopbackPeer {
public:
    explicit LoopbackPeer(std::string answer) : m_answer(std::move(answer))
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 8);
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~LoopbackPeer()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        for (std::thread& thread : m_threads)
            thread.join();
    }
    void Serve(int connections)
    {
        for (int i = 0; i < connections; ++i) {
            const int connection = ::accept(m_listener, nullptr, nullptr);
            if (connection < 0) return;
            m_threads.emplace_back([this, connection] {
                char block[40];
                std::string got;
                if (::recv(connection, block, sizeof block, MSG_WAITALL) == sizeof block) {
                    got.assign(block, sizeof block);
                    if (!m_answer.empty()) ::send(connection, m_answer.data(), m_answer.size(), 0);
                    char piece[4096];
                    for (ssize_t n; (n = ::recv(connection, piece, sizeof piece, 0)) > 0;)
                        got.append(piece, static_cast<size_t>(n));
                }
                ::close(connection);
                std::lock_guard<std::mutex> hold(m_lock);
                m_received.push_back(got);
                m_arrived.notify_all();
            });
        }
    }
    // What the first `count` connections sent, once they have closed (fewer when the wait ran out).
    std::vector<std::string> Received(size_t count)
    {
        std::unique_lock<std::mutex> hold(m_lock);
        m_arrived.wait_for(hold, std::chrono::seconds(10), [&] { return m_received.size() >= count; });
        return m_received;
    }
    unsigned port = 0;

private:
    std::mutex m_lock;
    std::condition_variable m_arrived;
    std::vector<std::string> m_received;
    std::string m_answer;
    int m_listener;
    std::vector<std::thread> m_threads;
};

class PluginSendTest : public PluginFolderTest {
protected:
    // Loads the test plug-in with sends going to `port` on loopback, and the outcomes to a window.
    void Start(unsigned port)
    {
        host = std::make_unique<LoopbackSiteHost>(port);
        Install("tk_test_plugin.so", "recorder.so");
        list.SetSiteHost(host.get());
        list.LoadPlugins();
        receiver = std::make_unique<ResultReceiver>(list);
        ConnectPluginSendResults(receiver->GetSafeHwnd());
    }
    void TearDown() override
    {
        ConnectPluginSendResults(nullptr);
        PluginFolderTest::TearDown();
    }
    HRESULT Send(const char* addresses, const char* key, size_t blobBytes = 0)
    {
        auto set = ComPtr<CTKData>::Adopt(new CTKData);
        set->SetString(ScopedBstr("TK_Key"), ScopedBstr(key));
        if (blobBytes > 0) set->SetString(ScopedBstr("blob"), ScopedBstr(std::string(blobBytes, 'x')));
        return list.FindSite(kClassA)->SendData(ScopedBstr(addresses), set.Get());
    }
    // The outcomes the plug-in heard, in order.
    std::vector<std::string> Outcomes() const
    {
        std::vector<std::string> outcomes;
        for (const std::string& line : LogLines())
            if (line.rfind("A event 3 ", 0) == 0) outcomes.push_back(line.substr(10));
        return outcomes;
    }
    bool WaitForOutcomes(size_t count)
    {
        return PumpUntil([&] { return Outcomes().size() >= count; });
    }

    std::unique_ptr<LoopbackSiteHost> host;
    std::unique_ptr<ResultReceiver> receiver;
};

TEST_F(PluginSendTest, ThePeerThatRunsThePluginGetsTheNameBlockAndTheImage)
{
    LoopbackPeer peer("OKDLL\0"s);
    Start(peer.port);
    std::thread serve([&] { peer.Serve(1); });
    EXPECT_EQ(Send("127.0.0.1", "hello"), S_OK);
    ASSERT_TRUE(WaitForOutcomes(1));
    serve.join();
    EXPECT_EQ(Outcomes(), std::vector<std::string>{"127.0.0.1 hello 0"});
    const std::vector<std::string> received = peer.Received(1);
    ASSERT_EQ(received.size(), 1u);
    const std::string& got = received[0];
    EXPECT_EQ(got.substr(0, 40), std::string(kClassA) + std::string(40 - 38, '\0'));
    EXPECT_NE(got.find("TK_ModuleClsID"), std::string::npos);
    EXPECT_NE(got.find("hello"), std::string::npos);
}

TEST_F(PluginSendTest, EachFailureEndsInItsOwnOutcome)
{
    LoopbackPeer refusing("NODLL\0"s);
    Start(refusing.port);
    std::thread serve([&] { refusing.Serve(1); });
    Send("127.0.0.1", "refused");
    ASSERT_TRUE(WaitForOutcomes(1));
    serve.join();
    const std::vector<std::string> received = refusing.Received(1);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].size(), 40u);  // no image after "NODLL"

    // An image larger than any receiver takes fails at once; so does an address that is no address.
    Send("127.0.0.1", "large", 5 << 20);
    Send("not an address", "nowhere");
    EXPECT_EQ(Outcomes(), (std::vector<std::string>{"127.0.0.1 refused -4", "127.0.0.1 large -1",
                                                    "not an address nowhere -2"}));
}

TEST_F(PluginSendTest, NoListenerGivesNoConnection)
{
    unsigned port;
    {
        LoopbackPeer gone("");
        port = gone.port;
    }
    Start(port);
    Send("127.0.0.1", "closed");
    ASSERT_TRUE(WaitForOutcomes(1));
    EXPECT_EQ(Outcomes(), std::vector<std::string>{"127.0.0.1 closed -2"});
}

TEST_F(PluginSendTest, SendsToOnePeerAreBounded)
{
    // A peer whose connections wait unanswered holds the first sends; the rest end at once.
    {
        LoopbackPeer silent("");
        Start(silent.port);
        for (int i = 0; i < 6; ++i)
            Send("127.0.0.1", "many");
        EXPECT_EQ(Outcomes(), (std::vector<std::string>{"127.0.0.1 many -2", "127.0.0.1 many -2"}));
    }
    // The peer's going breaks the held sends (before or after their connection was made): each ends
    // with a failure of its own, none as sent.
    ASSERT_TRUE(WaitForOutcomes(6));
    const auto outcomes = Outcomes();
    EXPECT_EQ(outcomes.size(), 6u);
    EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), "127.0.0.1 many 0"), 0);
}

}  // namespace
