/*
 * Checks the life of a voice call from the caller's side: refusal, request, ringing, talking and
 * the ways it ends. Calls are placed with Call and moved on by the peer's commands through
 * Receive; each step is checked in the state, the commands sent, the chat window's notices and
 * button, and the recorder. Whether Capture is accepted tells if the recorder is open, so it
 * doubles as the check that media started or stopped.
 */
#include "transfer/voice_calls.h"

#include "net/host_display_text.h"
#include "net/message_commands.h"
#include "support/pump_events.h"
#include "voice_calls_fixture.h"

namespace {

TEST_F(VoiceCallsTest, ACallThatCannotBePlacedSendsNothingAndSaysWhy)
{
    struct Case {
        const char* name;
        std::function<BuddyRecord*()> partner;
        VoiceCallRefusal refusal;
        const char* text;
    };
    // The order matters: the cases share one fixture, and a partner function may change it for
    // those that follow. The sound device taken away in one case is given back in the next, which
    // then needs its own reason to be refused.
    const std::vector<Case> cases = {
        {"no partner", [] { return nullptr; }, VoiceCallRefusal::kNoPartner, ""},
        {"a plain client", [this] { return Add("198.18.0.4", 0, 0); }, VoiceCallRefusal::kPlainClient,
         "对方正在使用飞鸽传书(IPMSG),无法进行与您进行语音对话!"},
        {"voice blocked", [this] { return Add("198.18.0.5", 4, kStatusRefusesVoice); },
         VoiceCallRefusal::kBlocked, "对方屏蔽了语音对话功能。"},
        {"this host", [this] {
             manager->m_localAddress = inet_addr("198.18.0.6");
             return Add("198.18.0.6", 4, 0);
         },
         VoiceCallRefusal::kSelf, "您不能和自己进行语音对话。"},
        {"no sound device", [this] {
             sound.present = false;
             return Buddy(kPeer);
         },
         VoiceCallRefusal::kNoDevice, "无语音设备!请检查耳机或音箱、麦克风是否接好，声卡是否已在系统的声音设置中启用。"},
        {"another call", [this] {
             sound.present = true;
             engine->Remote().m_states.voiceAccept.Begin(0xa2, *Buddy(kOther));
             return Buddy(kPeer);
         },
         VoiceCallRefusal::kOtherCall, "您已经和另外一个用户在进行语音对话."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The partner function runs here, not when the table is built, so its changes are in force
        // just before its own call.
        EXPECT_EQ(calls->Call(c.partner()), c.refusal);
        EXPECT_EQ(VoiceCallRefusalText(c.refusal), c.text);
        EXPECT_TRUE(manager->sent.empty());
        // A refusal must leave no half-begun request behind, or the next case would meet a call in
        // progress.
        EXPECT_EQ(engine->Remote().m_states.voiceRequest.state, 0);
        EXPECT_EQ(shown, 0);
    }
}

TEST_F(VoiceCallsTest, ACallRingsTalksAndIsHungUp)
{
    ASSERT_EQ(calls->Call(Buddy(kPeer)), VoiceCallRefusal::kNone);
    EXPECT_EQ(Sent(), std::vector<DWORD>{0xa0});
    EXPECT_EQ(calls->State(), VoiceCallState::kCalling);
    EXPECT_EQ(calls->PeerName(), kPeer);
    EXPECT_EQ(shown, 1);

    Receive(kPeer, 0xa1);
    EXPECT_EQ(calls->State(), VoiceCallState::kRinging);
    Receive(kPeer, 0xa2);
    EXPECT_EQ(calls->State(), VoiceCallState::kTalking);
    EXPECT_EQ(shown, 2);
    // One captured block makes one datagram, which shows that the recorder is open and wired to
    // the sender.
    EXPECT_TRUE(devices.Capture(std::vector<std::int16_t>(kWaveBlockSamples, 100))) << "recording";
    EXPECT_EQ(calls->Media().DatagramsSent(), 1u);

    calls->HangUp();
    EXPECT_EQ(Sent(), std::vector<DWORD>{0xa4});
    EXPECT_EQ(calls->State(), VoiceCallState::kIdle);
    EXPECT_FALSE(devices.Capture(std::vector<std::int16_t>(kWaveBlockSamples, 100))) << "recording stopped";
    EXPECT_EQ(Chat().notices.back(), "您取消了这次语音对话。");
    EXPECT_EQ(Chat().buttons[RequestButton::kVoice].caption, "语音对话");
    // Hanging up with no call running must not send a second 0xa4.
    calls->HangUp();
    EXPECT_TRUE(Sent().empty()) << "no call, nothing to end";
}

TEST_F(VoiceCallsTest, ThePeerHangingUpStopsTheMedia)
{
    ASSERT_EQ(calls->Call(Buddy(kPeer)), VoiceCallRefusal::kNone);
    Receive(kPeer, 0xa2);
    ASSERT_EQ(calls->State(), VoiceCallState::kTalking);
    // The command is a valid hang-up, but it comes from a host outside this call, so just the
    // sender's address keeps the call alive.
    Receive(kOther, 0xa4);
    EXPECT_EQ(calls->State(), VoiceCallState::kTalking) << "only the peer ends the call";
    Receive(kPeer, 0xa4);
    EXPECT_EQ(calls->State(), VoiceCallState::kIdle);
    EXPECT_FALSE(calls->Media().Talking());
    EXPECT_FALSE(devices.Capture(std::vector<std::int16_t>(kWaveBlockSamples, 100)));
}

TEST_F(VoiceCallsTest, AnUnansweredRequestIsSentAgainThenGivenUp)
{
    ASSERT_EQ(calls->Call(Buddy(kPeer)), VoiceCallRefusal::kNone);
    // With the count at 2 there are resends for 0, 1 and 2, three in all; with the first request
    // that makes the four 0xa0 below. The state turns idle after the last one has gone unanswered.
    EXPECT_TRUE(PumpUntil([&] { return calls->State() == VoiceCallState::kIdle; }));
    // The request and a resend for each count up to the settings' count of 2.
    EXPECT_EQ(Sent(), (std::vector<DWORD>{0xa0, 0xa0, 0xa0, 0xa0}));
    EXPECT_EQ(Chat().notices.back(), "给用户 " + FormatHostDisplayText(settings, *Buddy(kPeer)) +
                                         " 发送语音对话请求失败！可能用户已下线,或网络原因!");
    EXPECT_EQ(Chat().buttons[RequestButton::kVoice].caption, "语音对话");

    // Once the peer confirmed the request, it is not sent again.
    ASSERT_EQ(calls->Call(Buddy(kPeer)), VoiceCallRefusal::kNone);
    Receive(kPeer, 0xa1);
    Sent();
    // More than seven resend intervals of 20 ms; a timer that 0xa1 failed to stop would have sent
    // again by now.
    PumpFor(std::chrono::milliseconds(150));
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(calls->State(), VoiceCallState::kRinging);
}

}  // namespace
