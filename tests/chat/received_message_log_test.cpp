// Received messages reach the chat log, the spam rules and the read-notice record when they arrive,
// whether the window pops up or the sender waits unseen in the unread queue; opening a waiting chat
// later only shows what arrived.
#include "chat/chat_dlg.h"
#include "common/string_helpers.h"
#include "app/messenger_app.h"
#include "net/message_commands.h"
#include "panel_engine_fixture.h"
#include "platform/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ReceivedMessageLogTest : public PanelEngineTest {
protected:
    void SetUp() override
    {
        PanelEngineTest::SetUp();
        app.SetMainWindow(nullptr);
        app.ChatLog().SetSave(TRUE);
        app.ChatLog().EnableWriting(FALSE);  // entries wait in the pending list, where the test reads them
        engine->passMessagesOn = true;
        const MsgPacket entry = PacketFrom("li", "LIPC", "198.18.0.7", 0x03, "小李", "研发部", "AABBCCDDEE07");
        engine->OnAnsEntry(&entry);
    }
    void TearDown() override
    {
        app.ChatRegistry().DeleteAll();
        PanelEngineTest::TearDown();
    }
    MsgPacket Message(const std::string& text, DWORD options = 0)
    {
        return PacketFrom("li", "LIPC", "198.18.0.7", kCommandMessageWithCheck | options, text.c_str(), nullptr,
                          "AABBCCDDEE07");
    }
    // Datagrams sent since the last call whose command is the given one.
    int SentWithCommand(DWORD command)
    {
        int count = 0;
        for (const SentDatagram& datagram : manager->sent) {
            // "version:number:user:host:command:..."
            std::size_t field = 0;
            for (int colons = 0; colons < 4 && field != std::string::npos; ++colons)
                field = datagram.bytes.find(':', field + 1);
            if (field != std::string::npos &&
                (std::stoul(datagram.bytes.substr(field + 1)) & kCommandMask) == command)
                ++count;
        }
        return count;
    }
};

TEST_F(ReceivedMessageLogTest, EveryShownOrQueuedMessageReachesTheLogWhenItArrives)
{
    // Three wait unread in the queue, then three pop the window up.
    for (int i = 0; i < 6; ++i) {
        settings.NOPOPUPCHECK_STR = i < 3 ? 1 : 0;
        const std::string text = "消息" + std::to_string(i);
        const MsgPacket packet = Message(text);
        ASSERT_EQ(engine->OnRecvMessage(&packet), 1) << i;
        ASSERT_EQ(app.ChatLog().Pending().size(), 2u * (i + 1)) << "logged on arrival: " << i;
    }
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(app.ChatLog().Pending()[2 * i].text.starts_with("小李 ")) << i;
        EXPECT_EQ(app.ChatLog().Pending()[2 * i + 1].text, "  消息" + std::to_string(i) + "\n");
        EXPECT_STREQ(app.ChatLog().Pending()[2 * i + 1].header.groupName, "研发部");
    }
}

// Each row: how the message arrives and what must have happened on arrival, then after the user opens
// the chat and touches it.
TEST_F(ReceivedMessageLogTest, RulesLogAndReadNoticesRunOnArrivalAndOpeningOnlyShows)
{
    struct Case {
        const char* name;
        BOOL popUp;
        DWORD options;
        bool spamRule;
        int handled;         // what the engine's hand-over returns
        int logEntries;      // chat-log entries on arrival (a message is a pair)
        int answers;         // automatic answers on arrival
        bool queued;         // the sender waits in the unread queue
        bool shownOnOpen;    // the text is in the window once opened
        int readNotices;     // read notices when the user touches the opened window
    };
    const Case cases[] = {
        {"shown", TRUE, 0, false, 1, 2, 0, false, true, 0},
        {"queued", FALSE, 0, false, 1, 2, 0, true, true, 0},
        {"queued and sealed", FALSE, kOptionSealed, false, 1, 2, 0, true, true, 1},
        {"shown and sealed", TRUE, kOptionSealed, false, 1, 2, 0, false, true, 1},
        {"spam, window closed", FALSE, 0, true, 0, 2, 1, false, false, 0},
        {"spam and sealed, window closed", FALSE, kOptionSealed, true, 0, 2, 1, false, false, 0},
        {"spam, window open", TRUE, kOptionSealed, true, 0, 2, 1, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.ChatRegistry().DeleteAll();
        engine->panel.m_pendingWindows.clear();
        engine->panel.m_pendingCounts.clear();
        app.ChatLog().Pending().clear();
        settings.RUBBISH_STR.clear();
        if (c.spamRule) {
            SpamRuleRecord rule;
            CopyStringN(rule.content, "广告", sizeof rule.content);
            CopyStringN(rule.note, "不收广告", sizeof rule.note);
            rule.matchMode = 1;
            rule.action = 1;  // drop and keep in the system log
            settings.RUBBISH_STR.push_back(rule);
        }
        settings.StopRubbish = 1;
        settings.NOPOPUPCHECK_STR = c.popUp ? 0 : 1;
        BuddyRecord* buddy = engine->Hosts().FindByAddress(&static_cast<const HostId&>(Message("")));
        ASSERT_NE(buddy, nullptr);
        if (c.popUp) engine->panel.OpenChatWith(buddy);
        manager->sent.clear();

        const MsgPacket packet = Message(c.spamRule ? "买广告" : "你好", c.options);
        EXPECT_EQ(engine->OnRecvMessage(&packet), c.handled);
        EXPECT_EQ(app.ChatLog().Pending().size(), static_cast<std::size_t>(c.logEntries));
        if (c.spamRule && !app.ChatLog().Pending().empty()) {
            EXPECT_STREQ(app.ChatLog().Pending()[0].header.loginName, "系统日志");
        }
        EXPECT_EQ(SentWithCommand(kCommandSendMsg), c.answers);
        EXPECT_EQ(engine->panel.m_pendingWindows.size(), c.queued ? 1u : 0u);
        manager->sent.clear();

        CChatDlg* chat = engine->panel.OpenChatWith(buddy);
        ASSERT_NE(chat, nullptr);
        const std::string view = QStringToGbk(chat->m_viewMsg.toPlainText());
        EXPECT_EQ(view.find(c.spamRule ? "买广告" : "你好") != std::string::npos, c.shownOnOpen) << view;
        chat->SendReadNotice();
        EXPECT_EQ(SentWithCommand(kCommandReadMessage), c.readNotices);
        // Opening neither logs nor answers again.
        EXPECT_EQ(app.ChatLog().Pending().size(), static_cast<std::size_t>(c.logEntries));
        EXPECT_EQ(SentWithCommand(kCommandSendMsg), 0);
    }
}

}  // namespace
