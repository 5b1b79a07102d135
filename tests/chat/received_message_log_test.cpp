// Received messages reach the chat log through the real chat windows, whether the window pops up or
// waits in the unread queue.
#include "chat/chat_dlg.h"
#include "mainwnd/messenger_app.h"
#include "panel_engine_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ReceivedMessageLogTest : public PanelEngineTest {
protected:
    void SetUp() override
    {
        PanelEngineTest::SetUp();
        app.m_pMainWnd = nullptr;
        app.SetSaveChatLog(TRUE);
        app.EnableChatLogWriting(FALSE);  // entries wait in the pending list, where the test reads them
        engine->passMessagesOn = true;
        const MsgPacket entry = PacketFrom("li", "LIPC", "198.18.0.7", 0x03, "小李", "研发部", "AABBCCDDEE07");
        engine->OnAnsEntry(&entry);
    }
    void TearDown() override
    {
        app.DeleteChatWindows();
        PanelEngineTest::TearDown();
    }

    CMessengerApp app;
};

TEST_F(ReceivedMessageLogTest, EveryShownOrQueuedMessageReachesTheLog)
{
    // Three wait unread in the queue, then three pop the window up.
    for (int i = 0; i < 6; ++i) {
        settings.NOPOPUPCHECK_STR = i < 3 ? 1 : 0;
        const std::string text = "消息" + std::to_string(i);
        const MsgPacket packet =
            PacketFrom("li", "LIPC", "198.18.0.7", kCommandMessageWithCheck, text.c_str(), nullptr, "AABBCCDDEE07");
        ASSERT_EQ(engine->OnRecvMessage(&packet), 1) << i;
        if (i == 2) {
            EXPECT_EQ(engine->m_pendingWindows.size(), 1u);
        }
    }
    ASSERT_EQ(app.m_pendingChatLog.size(), 12u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(app.m_pendingChatLog[2 * i].text.starts_with("小李 ")) << i;
        EXPECT_EQ(app.m_pendingChatLog[2 * i + 1].text, "  消息" + std::to_string(i) + "\n");
        EXPECT_STREQ(app.m_pendingChatLog[2 * i + 1].header.groupName, "研发部");
    }
}

}  // namespace
