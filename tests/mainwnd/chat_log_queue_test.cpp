/*
 * Drives the chat log through its queue and reads the file back. Entries given to the application
 * wait in m_pendingChatLog until a run takes them and writes them while the test thread goes on.
 * With a main window, a run finishes by sending it a message, so the test thread must pump events
 * before the next run can start. Pausing, switching saving off and the exit wait each change
 * whether a run starts.
 */
#include "chat/chat_log_records.h"
#include "mainwnd/main_dlg.h"
#include "app/messenger_app.h"
#include "platform/clock.h"
#include "support/panel_without_engine.h"
#include "support/pump_events.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

class ChatLogQueueTest : public ::testing::Test {
protected:
    ChatLogQueueTest()
    {
        app.SetChatLogPath(path);
        app.SetSaveChatLog(TRUE);
        std::strcpy(peer.userName, "li");
        std::strcpy(peer.hostName, "LIPC");
    }

    void Write(const std::string& text)
    {
        app.WriteChatLog(peer, "小李", "研发部", "", DefaultChatFont(), text);
    }
    void WaitUntilWritten()
    {
        // Both conditions are needed: a run empties the queue before it has written the entries,
        // and a paused writer is idle while entries still wait.
        ASSERT_TRUE(PumpUntil([&] { return !app.IsChatLogBusy() && app.m_pendingChatLog.empty(); }));
    }
    Texts Logged() { return LoggedTexts(ReadLoggedRecords(path)); }

    // Members are built in this order and destroyed in reverse, so the clock is fixed and the path
    // exists before the application does, and both outlast it.
    ClockOverride clock{0, 1772884800};  // 2026-03-07 12:00
    const std::string path = FreshTestFolder() + "/tovik.tql";
    HostId peer;
    CMessengerApp app;
};

TEST_F(ChatLogQueueTest, APairIsTheHeadingThenTheTextAfterTheSeparator)
{
    ChatFont heading = DefaultChatFont();
    heading.color = 0x428200;
    ChatFont body = DefaultChatFont();
    body.lfWeight = 700;
    app.WriteChatLogPair(peer, "小李", "研发部", "00E04C112233", heading, "小李 12:00:00\n", body,
                         "  你好\n");
    WaitUntilWritten();
    const std::vector<LoggedRecord> records = ReadLoggedRecords(path);
    EXPECT_EQ(LoggedTexts(records), (Texts{"SEP 2026-03-07", "小李 12:00:00\n", "  你好\n"}));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].font.color, 0x428200u);
    EXPECT_FALSE(records[2].defaultFont);
    EXPECT_EQ(records[2].font.lfWeight, 700);
    EXPECT_EQ(records[2].identity, "00E04C112233");
    EXPECT_EQ(records[2].groupName, "研发部");
}

TEST_F(ChatLogQueueTest, WithSavingOffEntriesAreDropped)
{
    app.SetSaveChatLog(FALSE);
    // Pausing as well keeps a wrongly accepted entry in the queue, where the check below sees it,
    // instead of letting a run take it.
    app.EnableChatLogWriting(FALSE);
    Write("a");
    app.WriteChatLogPair(peer, "小李", "", "", DefaultChatFont(), "h", DefaultChatFont(), "t");
    EXPECT_TRUE(app.m_pendingChatLog.empty());
    EXPECT_FALSE(app.IsChatLogBusy());
}

TEST_F(ChatLogQueueTest, EntriesWaitWhileWritingIsPausedAndFollowInTheirOrder)
{
    Write("a");
    WaitUntilWritten();
    app.EnableChatLogWriting(FALSE);
    Write("b");
    app.WriteChatLogPair(peer, "小李", "", "", DefaultChatFont(), "c", DefaultChatFont(), "d");
    app.FlushChatLog();  // still paused: nothing starts
    EXPECT_FALSE(app.IsChatLogBusy());
    // One entry from Write and two from the pair, which queues its heading and text separately.
    ASSERT_EQ(app.m_pendingChatLog.size(), 3u);

    app.EnableChatLogWriting(TRUE);
    app.FlushChatLog();
    EXPECT_TRUE(app.m_pendingChatLog.empty());
    WaitUntilWritten();
    // The date separator came with "a"; later entries of the same day add no second one.
    EXPECT_EQ(Logged(), (Texts{"SEP 2026-03-07", "a", "b", "c", "d"}));
}

TEST_F(ChatLogQueueTest, InLocalModeTheLogLiesBesideTheProgram)
{
    CMessengerApp local;
    local.ReadCommandLine(FreshTestFolder() + "/tovik", {"/local"});
    // Local mode overrides this path: the log is named after the program's path with .tql added.
    local.SetChatLogPath("/elsewhere/log.tql");
    EXPECT_EQ(local.GetChatLogPath(), FreshTestFolder() + "/tovik.tql");
    EXPECT_EQ(CMessengerApp::GetChatLogVersion(), 1u);
}

// The main window answers the end of a run by handing over what waited meanwhile.
class ChatLogMainWindowTest : public ChatLogQueueTest {
protected:
    ChatLogMainWindowTest()
    {
        EXPECT_TRUE(window->CreateWindowHandle());
        app.m_pMainWnd = window.get();
    }
    // The window belongs to this derived class and is destroyed before the base's application,
    // which must not keep a pointer to it.
    ~ChatLogMainWindowTest() override { app.m_pMainWnd = nullptr; }

    std::unique_ptr<CMainDlg> window = std::make_unique<CMainDlg>(std::make_unique<PanelWithoutEngine>());
};

TEST_F(ChatLogMainWindowTest, TheEndOfARunHandsOverTheEntriesThatWaited)
{
    Write("a");
    // The run cannot end until this thread handles its end message, so what comes now waits.
    app.EnableChatLogWriting(FALSE);
    Write("b");
    app.EnableChatLogWriting(TRUE);
    EXPECT_EQ(app.m_pendingChatLog.size(), 1u);
    // No FlushChatLog is called here; pumping delivers the end message of the run for "a", and its
    // handling starts the one for "b".
    WaitUntilWritten();
    EXPECT_EQ(Logged(), (Texts{"SEP 2026-03-07", "a", "b"}));
}

TEST_F(ChatLogMainWindowTest, AtExitARunEndsWholeOnceTheMainWindowHasGone)
{
    for (int i = 0; i < 200; ++i)
        Write(std::string(10000, 'x'));
    app.m_pMainWnd = nullptr;
    window.reset();
    EXPECT_TRUE(app.WaitForChatLogWriter(kChatLogExitWaitMs));
    EXPECT_FALSE(app.IsChatLogBusy());
    const std::vector<LoggedRecord> records = ReadLoggedRecords(path);
    // The separator and the first text at least; entries still queued when the window went may
    // stay unwritten.
    EXPECT_GE(records.size(), 2u);
    Write("after the exit wait");
    EXPECT_FALSE(app.IsChatLogBusy());  // nothing starts any more
}

TEST_F(ChatLogMainWindowTest, TheExitWaitIsBoundedWhileTheMainWindowStillStands)
{
    Write("a");
    // Sleeps instead of pumping, since pumping would handle the end message and let the run
    // finish.
    while (app.IsChatLogBusy())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The run now waits in its end message for this thread, which waits for the run.
    EXPECT_FALSE(app.WaitForChatLogWriter(200));
    EXPECT_EQ(Logged(), (Texts{"SEP 2026-03-07", "a"}));
    app.m_pMainWnd = nullptr;
    window.reset();  // the left run's end message returns
}

}  // namespace
