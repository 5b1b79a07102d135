/*
 * Drives the voice call window over a real CVoiceCalls object and checks its texts, its single
 * button and what goes out to the peer. Actions run both ways: clicks and closing the window end
 * the call, while datagrams handed in by Receive change what the window shows. Sent() empties the
 * record of outgoing commands, so the tests call it before an action to see that action's commands
 * alone.
 */
#include "transfer/voice_call_dlg.h"

#include "platform/text_encoding.h"
#include "voice_calls_fixture.h"

#include <QPushButton>
#include <QTest>

namespace {

class VoiceCallDlgTest : public VoiceCallsTest {
protected:
    // The base has to run first because it creates the calls object the window refers to; TearDown
    // goes the other way and destroys the window before the calls.
    void SetUp() override
    {
        VoiceCallsTest::SetUp();
        window = std::make_unique<CVoiceCallDlg>(*calls);
    }
    void TearDown() override
    {
        window.reset();
        VoiceCallsTest::TearDown();
    }
    std::string StateText() const { return QStringToGbk(window->StateText()); }
    std::string ButtonText() const { return QStringToGbk(window->ButtonText()); }
    // Runs the event loop for 150 ms, so that the window can take up a change that came from the
    // peer. Clicks and calls are checked at once, without this wait.
    void Wait() { QTest::qWait(150); }
    void ClickButton() { QTest::mouseClick(window->findChild<QPushButton*>("voiceCallButton"), Qt::LeftButton); }

    std::unique_ptr<CVoiceCallDlg> window;
};

TEST_F(VoiceCallDlgTest, FollowsTheCallAndHangsItUp)
{
    EXPECT_FALSE(window->isVisible());
    ASSERT_EQ(calls->Call(Buddy(kPeer)), VoiceCallRefusal::kNone);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(StateText(), "正在呼叫，等待对方回应...");
    EXPECT_EQ(ButtonText(), "挂断");
    Receive(kPeer, 0xa1);
    Wait();
    EXPECT_EQ(StateText(), "对方已收到请求，等待对方接听...");
    Receive(kPeer, 0xa2);
    Wait();
    // A match at position 0 makes this a starts-with test: the text may read 00:00 up to 00:09, so
    // a slow run still passes.
    EXPECT_EQ(StateText().rfind("通话中 00:0", 0), 0u) << StateText();
    Sent();

    ClickButton();
    EXPECT_EQ(Sent(), std::vector<DWORD>{0xa4});
    EXPECT_EQ(StateText(), "通话已结束");
    EXPECT_EQ(ButtonText(), "关闭");
    EXPECT_FALSE(calls->Media().Talking());
    // The same button hung the call up before; with the call over it closes the window.
    ClickButton();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(VoiceCallDlgTest, HangingUpWhileCallingWithdrawsTheRequest)
{
    ASSERT_EQ(calls->Call(Buddy(kPeer)), VoiceCallRefusal::kNone);
    EXPECT_EQ(Sent(), std::vector<DWORD>{0xa0});
    ClickButton();
    EXPECT_EQ(Sent(), std::vector<DWORD>{0xa4});
    EXPECT_EQ(StateText(), "通话已结束");
    EXPECT_EQ(Chat().notices.back(), "您取消了这次语音对话。");
    // Fifteen times the fixture's resend interval of 20 ms, so a resend still pending would show
    // up.
    QTest::qWait(300);
    EXPECT_TRUE(Sent().empty()) << "the request is not sent again";
    // The peer's acceptance that crosses the withdrawal is told the request is gone.
    Receive(kPeer, 0xa2);
    EXPECT_EQ(Sent(), std::vector<DWORD>{0xa8});
    EXPECT_EQ(calls->State(), VoiceCallState::kIdle);
}

TEST_F(VoiceCallDlgTest, ClosingTheWindowOfARunningCallEndsIt)
{
    ASSERT_EQ(calls->Call(Buddy(kPeer)), VoiceCallRefusal::kNone);
    Receive(kPeer, 0xa2);
    Sent();
    window->close();
    EXPECT_EQ(Sent(), std::vector<DWORD>{0xa4});
    EXPECT_EQ(calls->State(), VoiceCallState::kIdle);

    // A call the peer ended shows as ended, and the window then closes without a word to the peer.
    ASSERT_EQ(calls->Call(Buddy(kPeer)), VoiceCallRefusal::kNone);
    Receive(kPeer, 0xa3);
    Wait();
    EXPECT_EQ(StateText(), "通话已结束");
    Sent();
    window->close();
    EXPECT_TRUE(Sent().empty());
}

}  // namespace
