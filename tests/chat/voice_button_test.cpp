// The chat window's voice button over the program's voice calls: the window sends nothing itself, the
// calls do, and what the window shows of the call comes from them.
#include "chat/feature_requests.h"

#include "net/host_display_text.h"
#include "net/message_commands.h"
#include "net/remote_sessions.h"
#include "platform/message_box.h"
#include "support/pump_events.h"
#include "transfer/voice_calls_fixture.h"

#include <functional>

namespace {

// The window of the call's peer, as the engine's fake chat window of that peer records it.
class PeerChatWindow : public FeatureRequestWindow {
public:
    // Holds only a reference to the engine's fake chat, so this window must be gone before the
    // fixture drops its engine; VoiceButtonTest::TearDown keeps that order.
    explicit PeerChatWindow(FakeChatEndpoint& chat) : m_chat(chat) {}
    void FeatureNotice(const std::string& text) override { m_chat.AddNoticeLine(text, FALSE, kNoticeLineColor); }
    // The caption is read back as well as written: a press on a button that reads 取消语聊 hangs up,
    // while one on 语音对话 places a call. A button nothing has set yet has no entry in the fake chat,
    // so it gets the caption for placing a call.
    std::string FeatureButtonCaption(RequestButton button) const override
    {
        auto found = m_chat.buttons.find(button);
        return found != m_chat.buttons.end() ? found->second.caption : "语音对话";
    }
    void SetFeatureButton(RequestButton button, const std::string& caption, BOOL enabled) override
    {
        m_chat.SetRequestButton(button, caption, enabled);
    }
    // Timers are recorded but never fire, so a resend driven by the window would show up as an
    // entry here and not as a packet.
    void StartFeatureTimer(UINT_PTR timer, UINT) override { timers.push_back(timer); }
    void StopFeatureTimer(UINT_PTR) override {}
    void OfferProgram(const std::string& text) override { m_chat.SendLatestVersion(text); }
    HWND FeatureOwner() const override { return m_chat.window; }

    std::vector<UINT_PTR> timers;

private:
    FakeChatEndpoint& m_chat;
};

class VoiceButtonTest : public VoiceCallsTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first because Chat() needs its engine, and the window comes
        // before the requests because they are built on a reference to it.
        VoiceCallsTest::SetUp();
        window = std::make_unique<PeerChatWindow>(Chat());
        requests = std::make_unique<ChatFeatureRequests>(*window);
    }
    void TearDown() override
    {
        // The prompt scripts capture locals of the test body by reference, and those are gone by
        // now. The script is dropped before anything here could raise a prompt, then the objects
        // go in the reverse order of SetUp.
        SetPromptScript({});
        requests.reset();
        window.reset();
        VoiceCallsTest::TearDown();
    }
    // Built anew for each press or close, so it carries the peer and fixture objects as they are
    // at that moment. A null peer is allowed and stands for a window without a partner.
    FeatureRequestContext Context(BuddyRecord* peer)
    {
        return {&engine->Remote(), manager.get(), &settings, peer, calls.get()};
    }
    void Press(BuddyRecord* peer) { requests->OnVoiceChat(Context(peer)); }
    // Runs the event loop until the call is over. An unanswered call needs this, since it ends
    // only after its resends have run out; the result is false if the call never gets there.
    bool WaitForIdle()
    {
        return PumpUntil([&] { return calls->State() == VoiceCallState::kIdle; });
    }

    std::unique_ptr<PeerChatWindow> window;
    std::unique_ptr<ChatFeatureRequests> requests;
};

TEST_F(VoiceButtonTest, TheButtonPlacesTheCallAndCancelsIt)
{
    Press(Buddy(kPeer));
    // Sent() also empties the record, so each later check sees only what was sent since the one
    // before. That is why the refused second press below can expect an empty list.
    EXPECT_EQ(Sent(), std::vector<DWORD>{0xa0}) << "one request, from the voice calls alone";
    EXPECT_TRUE(window->timers.empty()) << "the window resends nothing";
    EXPECT_EQ(calls->State(), VoiceCallState::kCalling);
    EXPECT_EQ(shown, 1) << "the call window shows while calling";
    EXPECT_EQ(Chat().notices.back(), "您请求了与对方进行语音对话,正等待对方同意,如果要取消,请点击上面的取消语聊按钮.");

    // Not delivered yet: the button still reads 语音对话, so a second press is told a call runs.
    Press(Buddy(kPeer));
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(Chat().notices.back(), "您已经和另外一个用户在进行语音对话.");

    // 0xa1 confirms that the request arrived. Only now does the caption turn to 取消语聊, which makes
    // the next press a hang-up; 0xa2 then accepts the call and starts the talk.
    Receive(kPeer, 0xa1);
    EXPECT_EQ(Chat().buttons[RequestButton::kVoice].caption, "取消语聊");
    EXPECT_TRUE(requests->SessionRuns());
    Receive(kPeer, 0xa2);
    ASSERT_EQ(calls->State(), VoiceCallState::kTalking);

    // The same press that placed the call now ends it, because the caption has changed: 0xa4 goes
    // to the peer and the state is idle at once, without waiting for a reply.
    Press(Buddy(kPeer));
    EXPECT_EQ(Sent(), std::vector<DWORD>{0xa4});
    EXPECT_EQ(calls->State(), VoiceCallState::kIdle);
    EXPECT_FALSE(calls->Media().Talking());
    EXPECT_EQ(Chat().notices.back(), "您取消了这次语音对话。");
    EXPECT_EQ(Chat().buttons[RequestButton::kVoice].caption, "语音对话");
    EXPECT_FALSE(requests->SessionRuns());
}

TEST_F(VoiceButtonTest, ClosingTheWindowOfACallAsksBeforeHangingUp)
{
    std::vector<std::string> asked;
    int answer = IDNO;
    // The script reads answer by reference, so changing the variable further down changes the
    // user's reply without installing a new script.
    SetPromptScript([&](const PromptRecord& prompt) {
        asked.push_back(prompt.text);
        return answer;
    });
    EXPECT_TRUE(requests->ConfirmClose(Context(Buddy(kPeer))));
    EXPECT_TRUE(asked.empty()) << "no call, no question";

    Press(Buddy(kPeer));
    Receive(kPeer, 0xa1);
    // Throws away the 0xa0 of the press, so that the empty list expected below speaks only of the
    // close the user turned down.
    Sent();
    EXPECT_FALSE(requests->ConfirmClose(Context(Buddy(kPeer))));
    EXPECT_EQ(asked, std::vector<std::string>{"您现在正和对方在进行语音对话,您是否关闭此窗口?点击是将退出语音对话."});
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(calls->State(), VoiceCallState::kRinging);

    // With yes, closing takes the same way out as the button: one 0xa4, an idle state and the same
    // notice in the chat.
    answer = IDYES;
    EXPECT_TRUE(requests->ConfirmClose(Context(Buddy(kPeer))));
    EXPECT_EQ(Sent(), std::vector<DWORD>{0xa4});
    EXPECT_EQ(calls->State(), VoiceCallState::kIdle);
    EXPECT_EQ(Chat().notices.back(), "您取消了这次语音对话。");
}

// A peer that cannot take a call is sent nothing and the call window stays hidden; a plain client is
// offered the program on the user's yes.
TEST_F(VoiceButtonTest, APeerThatCannotTakeACallIsNotCalled)
{
    struct Case {
        const char* name;
        // A function and not a ready record, because some cases change the fixture as they run.
        // Called while the table was being built, the last change of the local address would hold
        // for all cases.
        std::function<BuddyRecord*()> partner;
        int answer;  // to the question about the program, 0 when none is asked
        const char* notice;
        const char* offered;
    };
    const std::vector<Case> cases = {
        {"no partner", [] { return nullptr; }, 0, nullptr, nullptr},
        {"a plain client, yes", [this] { return Add("198.18.0.4", 0, 0); }, IDYES, nullptr,
         "想与你进行语音对话，你目前版本不支持，这是Tovik，支持语音对话功能。"},
        {"a plain client, no", [this] { return Add("198.18.0.4", 0, 0); }, IDNO, nullptr, nullptr},
        {"voice blocked", [this] { return Add("198.18.0.5", 4, kStatusRefusesVoice); }, 0,
         "对方屏蔽了语音对话功能。", nullptr},
        {"this host", [this] {
             manager->m_localAddress = inet_addr(kPeer);
             return Buddy(kPeer);
         },
         0, "您不能和自己进行语音对话。", nullptr},
        {"no sound device", [this] {
             // Moves the local address off the peer's again, or the check for calling oneself
             // would answer before the sound device is looked at. The device stays absent
             // afterwards, which is harmless only while this case is last.
             manager->m_localAddress = inet_addr("198.18.0.1");
             sound.present = false;
             return Buddy(kPeer);
         },
         0, "无语音设备!请检查耳机或音箱、麦克风是否接好，声卡是否已在系统的声音设置中启用。", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuddyRecord* partner = c.partner();
        // Each partner gets a window and requests of its own, since the fixture's pair belongs to
        // the chat of kPeer. Key 0 gives the case without a partner a chat to stand on.
        PeerChatWindow partnerWindow(engine->chats[partner != nullptr ? partner->address : 0]);
        ChatFeatureRequests partnerRequests(partnerWindow);
        int asked = 0;
        SetPromptScript([&](const PromptRecord& prompt) {
            ++asked;
            EXPECT_EQ(prompt.text, "对方正在使用飞鸽传书(IPMSG),无法进行与您进行语音对话! 您是否发送您的Tovik程序给对方？");
            return c.answer;
        });
        partnerRequests.OnVoiceChat(Context(partner));
        // Without a partner there is no address to look a chat up by, so this case checks only
        // that the press comes back.
        if (partner == nullptr) continue;
        FakeChatEndpoint& chat = engine->chats[partner->address];
        // IDYES and IDNO are both nonzero, which leaves 0 free to mean that no question may be
        // asked.
        EXPECT_EQ(asked, c.answer != 0 ? 1 : 0);
        EXPECT_EQ(chat.notices, c.notice ? std::vector<std::string>{c.notice} : std::vector<std::string>{});
        EXPECT_EQ(chat.programOffers, c.offered ? std::vector<std::string>{c.offered} : std::vector<std::string>{});
        EXPECT_TRUE(manager->sent.empty());
        EXPECT_EQ(calls->State(), VoiceCallState::kIdle);
        EXPECT_EQ(shown, 0);
        chat.notices.clear();
        chat.programOffers.clear();
    }
}

// Each end the peer gives, and no answer at all, leave the button ready for the next call.
TEST_F(VoiceButtonTest, TheCallersEndsFollowThePeersAnswers)
{
    struct Case {
        const char* name;
        DWORD answer;  // 0: the peer never answers
        std::string notice;
    };
    const std::vector<Case> cases = {
        {"busy", 0xa6, "对方正在语音聊天中，请稍候重试！"},
        {"refused", 0xa3, "对方谢绝了您的语音对话请求."},
        {"no device", 0xa7, "对方无语音设备！"},
        {"hung up while ringing", 0xa4, "对方取消了这次语音对话请求。"},
        {"no answer", 0,
         "给用户 " + FormatHostDisplayText(settings, *Buddy(kPeer)) + " 发送语音对话请求失败！可能用户已下线,或网络原因!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Press(Buddy(kPeer));
        // Every round uses the same peer and button, so this also proves that the round before
        // left the button able to place a call. It stops the test if not, as the later checks
        // would mean nothing.
        ASSERT_EQ(calls->State(), VoiceCallState::kCalling);
        // A busy peer answers at once; the others confirm the request first.
        if (c.answer != 0 && c.answer != 0xa6) Receive(kPeer, 0xa1);
        if (c.answer != 0) Receive(kPeer, c.answer);
        EXPECT_TRUE(WaitForIdle());
        EXPECT_EQ(Chat().notices.back(), c.notice);
        EXPECT_EQ(Chat().buttons[RequestButton::kVoice].caption, "语音对话");
        EXPECT_FALSE(calls->Media().Talking());
        const std::vector<DWORD> sent = Sent();
        // An answered call sends one request. An unanswered one sends the first and RETRYMAX_STR +
        // 1 repeats, so a setting of 3 would give 5. All of them are 0xa0, so giving up sends no
        // cancel. The parentheses matter: braces would make a list of two values.
        EXPECT_EQ(sent, std::vector<DWORD>(c.answer != 0 ? 1 : 1 + settings.RETRYMAX_STR + 1, 0xa0));
    }
}

// The button hangs up only the call of its own peer: while another peer's call runs, it says so.
TEST_F(VoiceButtonTest, AnotherPeersCallIsNotHungUpFromThisWindow)
{
    // Puts the other peer's accepted call straight into the shared state, without going through a
    // press or a received packet.
    engine->Remote().m_states.voiceAccept.Begin(0xa2, *Buddy(kOther));
    // The button is made to read 取消语聊, so the press takes the hang-up path and the caption cannot
    // be what spares the call; the peer has to be compared.
    Chat().buttons[RequestButton::kVoice] = {"取消语聊", TRUE};
    Press(Buddy(kPeer));
    EXPECT_TRUE(manager->sent.empty());
    EXPECT_EQ(engine->Remote().m_states.voiceAccept.state, 0xa2);
    EXPECT_EQ(Chat().notices.back(), "您已经和另外一个用户在进行语音对话.");
}

}  // namespace
