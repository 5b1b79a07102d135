#include "chat/feature_requests.h"

#include "net/host_display_text.h"
#include "net/remote_sessions.h"
#include "platform/message_box.h"
#include "support/engine_fixture.h"

#include <functional>
#include <map>

namespace {

constexpr const char* kPeer = "198.18.0.2";
constexpr const char* kOther = "198.18.0.3";

class FakeFeatureWindow : public FeatureRequestWindow {
public:
    void FeatureNotice(const std::string& text) override { notices.push_back(text); }
    std::string FeatureButtonCaption(RequestButton button) const override
    {
        auto found = captions.find(button);
        return found != captions.end() ? found->second : std::string();
    }
    void SetFeatureButton(RequestButton button, const std::string& caption, BOOL enabled) override
    {
        captions[button] = caption;
        this->enabled[button] = enabled;
    }
    void StartFeatureTimer(UINT_PTR timer, UINT) override { timers[timer] = true; }
    void StopFeatureTimer(UINT_PTR timer) override { timers[timer] = false; }
    void OfferProgram(const std::string& text) override { offered.push_back(text); }
    HWND FeatureOwner() const override { return nullptr; }

    std::vector<std::string> notices, offered;
    std::map<RequestButton, std::string> captions;
    std::map<RequestButton, BOOL> enabled;
    std::map<UINT_PTR, bool> timers;
};

class FeatureRequestsTest : public EngineFixture<RecordingEngine> {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        peer.address = inet_addr(kPeer);
        peer.port = htons(2425);
        peer.extensionLevel = 4;
        std::strcpy(peer.displayName, "小李");
        other = peer;
        other.address = inet_addr(kOther);
    }
    void TearDown() override
    {
        SetPromptScript({});
        EngineFixture::TearDown();
    }
    FeatureRequestContext Context() { return {&engine->Remote(), manager.get(), &settings, &peer}; }
    RemoteNegotiationStates& States() { return engine->Remote().m_states; }
    std::vector<DWORD> Sent()
    {
        std::vector<DWORD> commands;
        for (const auto& [datagram, packet] : TakeSent()) {
            EXPECT_EQ(datagram.address, peer.address);
            commands.push_back(packet.command & 0xFF);
        }
        return commands;
    }

    BuddyRecord peer, other;
    FakeFeatureWindow window;
    ChatFeatureRequests requests{window};
};

// A peer that cannot take the request is told nothing: a plain client is offered the program (on
// the user's yes), a peer that switched assistance off or the user's own machine gets a notice.
TEST_F(FeatureRequestsTest, APeerThatCannotBeAskedIsNotSentTheRequest)
{
    struct Case {
        const char* name;
        std::function<void(BuddyRecord&)> setup;
        int answer;  // to the question about the program, 0 when none is asked
        const char* notice;
        const char* offered;
    } const cases[] = {
        {"a plain client, yes", [](BuddyRecord& p) { p.extensionLevel = 0; }, IDYES, nullptr,
         "想请求你远程协助，你目前版本不支持，这是Tovik，支持远程协助功能。"},
        {"a plain client, no", [](BuddyRecord& p) { p.extensionLevel = 0; }, IDNO, nullptr, nullptr},
        {"assistance switched off", [](BuddyRecord& p) { p.status = kStatusRefusesAssistance; }, 0,
         "对方屏蔽了远程协助功能。", nullptr},
        {"oneself", [this](BuddyRecord& p) { p.address = manager->m_localAddress; }, 0, "您不能和自己进行远程协助。",
         nullptr},
    };
    manager->m_localAddress = inet_addr("198.18.0.1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuddyRecord saved = peer;
        window = FakeFeatureWindow();
        c.setup(peer);
        int asked = 0;
        SetPromptScript([&](const PromptRecord&) {
            ++asked;
            return c.answer;
        });
        requests.OnRemoteAssist(Context());
        EXPECT_EQ(asked, c.answer != 0 ? 1 : 0);
        EXPECT_EQ(window.notices, c.notice ? std::vector<std::string>{c.notice} : std::vector<std::string>{});
        EXPECT_EQ(window.offered, c.offered ? std::vector<std::string>{c.offered} : std::vector<std::string>{});
        EXPECT_TRUE(Sent().empty());
        EXPECT_EQ(States().assist.state, 0);
        peer = saved;
    }
}

TEST_F(FeatureRequestsTest, AnUnansweredRequestIsResentThenGivenUp)
{
    settings.RETRYMAX_STR = 2;
    requests.OnRemoteAssist(Context());
    EXPECT_EQ(Sent(), std::vector<DWORD>{0xb0});
    EXPECT_TRUE(window.timers[kAssistRequestTimer]);
    for (int tick = 0; tick < 3; ++tick) requests.OnResendTick(Context());
    EXPECT_EQ(Sent(), (std::vector<DWORD>{0xb0, 0xb0, 0xb0}));
    requests.OnResendTick(Context());
    EXPECT_TRUE(Sent().empty());
    EXPECT_FALSE(window.timers[kAssistRequestTimer]);
    EXPECT_EQ(window.notices.back(),
              "给用户 " + FormatHostDisplayText(settings, peer) + " 发送远程协助失败！可能用户已下线,或网络原因!");
    EXPECT_EQ(States().assist.state, 0);
}

TEST_F(FeatureRequestsTest, AnAnsweredRequestStopsItsResends)
{
    requests.OnRemoteAssist(Context());
    Sent();
    States().assist.state = 0xba;  // the peer's delivery
    requests.OnResendTick(Context());
    EXPECT_TRUE(Sent().empty());
    EXPECT_FALSE(window.timers[kAssistRequestTimer]);
    EXPECT_EQ(States().assist.state, 0xba);
}

// The buttons follow the captions the engine sets: a cancel caption cancels, anything else while a
// session runs elsewhere says so; control is offered only within the assistance with this peer.
TEST_F(FeatureRequestsTest, ButtonsCancelOnlyWhatTheyShow)
{
    requests.OnRemoteAssist(Context());
    EXPECT_EQ(Sent(), std::vector<DWORD>{0xb0});
    requests.OnRemoteAssist(Context());  // not delivered yet: the button still reads 远程协助
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(window.notices.back(), "您已经和另外一个用户在进行远程协助请求.");

    requests.OnRequestControl(Context());  // no link runs yet
    EXPECT_TRUE(Sent().empty());
    States().assist.state = 0xb1;
    requests.OnRequestControl(Context());
    EXPECT_EQ(Sent(), std::vector<DWORD>{0xb5});
    EXPECT_EQ(States().control.state, 0xb5);
    window.captions[RequestButton::kControl] = "取消控制";
    requests.OnRequestControl(Context());
    EXPECT_EQ(Sent(), std::vector<DWORD>{0xb9});
    EXPECT_EQ(States().control.state, 0);

    FeatureRequestContext toOther = Context();
    toOther.peer = &other;
    requests.OnRequestControl(toOther);  // no assistance with that peer
    EXPECT_TRUE(TakeSent().empty());

    window.captions[RequestButton::kAssist] = "取消协助";
    EXPECT_TRUE(requests.AssistCancellable());
    requests.OnRemoteAssist(Context());
    EXPECT_EQ(Sent(), std::vector<DWORD>{0xb4});
    EXPECT_EQ(States().assist.state, 0);
    EXPECT_EQ(window.captions[RequestButton::kAssist], "远程协助");
    EXPECT_EQ(window.captions[RequestButton::kControl], "申请控制");
    EXPECT_FALSE(window.enabled[RequestButton::kControl]);
    EXPECT_EQ(window.notices.back(), "您结束了远程协助，对方已不能再观看您的桌面。");  // the link ran

    window.captions[RequestButton::kVoice] = "取消语聊";
    EXPECT_TRUE(requests.SessionRuns());  // the window is kept while its call runs
    window.captions[RequestButton::kVoice] = "语音对话";
    EXPECT_FALSE(requests.SessionRuns());
}

// A "取消协助" left from an assistance that no longer runs with the window's peer (the other side
// ended it, or the one running is with someone else) ends nothing and is not told as the user's
// cancel: the buttons go back, and closing the window asks nothing.
TEST_F(FeatureRequestsTest, ACancelCaptionWithoutItsAssistanceEndsNothing)
{
    int asked = 0;
    SetPromptScript([&asked](const PromptRecord&) {
        ++asked;
        return IDYES;
    });
    for (const bool elsewhere : {false, true}) {
        SCOPED_TRACE(elsewhere ? "running with another peer" : "ended by the other side");
        States() = RemoteNegotiationStates();
        if (elsewhere) States().assist.Begin(0xb1, other);
        window = FakeFeatureWindow();
        window.captions[RequestButton::kAssist] = "取消协助";
        EXPECT_TRUE(requests.ConfirmClose(Context()));
        EXPECT_EQ(asked, 0);
        EXPECT_TRUE(TakeSent().empty());
        EXPECT_EQ(States().assist.state, elsewhere ? 0xb1 : 0);
        EXPECT_EQ(window.captions[RequestButton::kAssist], "远程协助");
        EXPECT_EQ(window.captions[RequestButton::kControl], "申请控制");
        EXPECT_TRUE(window.notices.empty());
    }
    // The button pressed while the session with someone else runs: that session stays.
    window.captions[RequestButton::kAssist] = "取消协助";
    requests.OnRemoteAssist(Context());
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_EQ(States().assist.state, 0xb1);
    EXPECT_TRUE(window.notices.empty());
}

// The cancel button says what it ended: a request not yet connected is withdrawn, a running session
// is ended; the helper's button ends its viewing (the asker hears the cancel), and closing its chat
// asks first.
TEST_F(FeatureRequestsTest, TheCancelButtonEndsWhatRunsInEitherRole)
{
    const struct {
        const char* name;
        std::function<void(RemoteNegotiationStates&)> setup;
        const char* notice;
    } cases[] = {
        {"a request delivered", [this](RemoteNegotiationStates& s) { s.assist.Begin(0xba, peer); },
         "您取消了远程协助请求。"},
        {"a running session", [this](RemoteNegotiationStates& s) { s.assist.Begin(0xb1, peer); },
         "您结束了远程协助，对方已不能再观看您的桌面。"},
        {"the helper's viewing", [this](RemoteNegotiationStates& s) { s.viewer.Begin(0xb3, peer); },
         "您结束了远程协助，远程协助窗口随之关闭。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        States() = RemoteNegotiationStates();
        c.setup(States());
        window = FakeFeatureWindow();
        window.captions[RequestButton::kAssist] = "取消协助";
        requests.OnRemoteAssist(Context());
        EXPECT_EQ(Sent(), std::vector<DWORD>{0xb4});
        EXPECT_EQ(States().assist.state, 0);
        EXPECT_EQ(States().viewer.state, 0);
        EXPECT_EQ(window.captions[RequestButton::kAssist], "远程协助");
        EXPECT_EQ(window.notices, std::vector<std::string>{c.notice});
    }

    int asked = 0;
    SetPromptScript([&asked](const PromptRecord&) {
        ++asked;
        return IDNO;
    });
    States().viewer.Begin(0xb3, peer);
    window.captions[RequestButton::kAssist] = "取消协助";
    EXPECT_FALSE(requests.ConfirmClose(Context()));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(States().viewer.state, 0xb3);
}

}  // namespace
