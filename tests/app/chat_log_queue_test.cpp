/*
 * Drives the application's chat log from acceptance of an entry to the record read back from disk.
 * Entries first wait in a pending list, then a writer takes them and appends them to the log file,
 * so a test must let the event loop run until both are idle before it reads. The tests pin what
 * must hold on that path: order is kept across pauses, nothing is queued while saving is off, and
 * the wait at exit leaves nothing behind.
 */
#include "chat/chat_log_records.h"
#include "app/messenger_app.h"
#include "platform/clock.h"
#include "support/pump_events.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

class ChatLogQueueTest : public ::testing::Test {
protected:
    ChatLogQueueTest()
    {
        app.SetChatLogPath(path);
        app.ChatLog().SetSave(TRUE);
        std::strcpy(peer.userName, "li");
        std::strcpy(peer.hostName, "LIPC");
    }

    void Write(const std::string& text)
    {
        app.ChatLog().Write(peer, "小李", "研发部", "", DefaultChatFont(), text);
    }
    // Both conditions are needed: an entry can still be pending while no writer runs, and the
    // pending list can be empty while the writer is still busy with what it took.
    void WaitUntilWritten()
    {
        ASSERT_TRUE(PumpUntil([&] { return !app.ChatLog().IsBusy() && app.ChatLog().Pending().empty(); }));
    }
    Texts Logged() { return LoggedTexts(ReadLoggedRecords(path)); }

    // Declared before the application, so the fixed time is in force from its construction to its
    // destruction; the expected separator date depends on it.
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
    app.ChatLog().WritePair(peer, "小李", "研发部", "00E04C112233", heading, "小李 12:00:00\n", body,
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
    app.ChatLog().SetSave(FALSE);
    // With writing paused an accepted entry would stay pending, so the empty list below shows that
    // the entries were dropped, not already handed to the writer.
    app.ChatLog().EnableWriting(FALSE);
    Write("a");
    app.ChatLog().WritePair(peer, "小李", "", "", DefaultChatFont(), "h", DefaultChatFont(), "t");
    EXPECT_TRUE(app.ChatLog().Pending().empty());
    EXPECT_FALSE(app.ChatLog().IsBusy());
}

TEST_F(ChatLogQueueTest, EntriesWaitWhileWritingIsPausedAndFollowInTheirOrder)
{
    Write("a");
    WaitUntilWritten();
    app.ChatLog().EnableWriting(FALSE);
    Write("b");
    app.ChatLog().WritePair(peer, "小李", "", "", DefaultChatFont(), "c", DefaultChatFont(), "d");
    app.ChatLog().Flush();  // still paused: nothing starts
    EXPECT_FALSE(app.ChatLog().IsBusy());
    // A pair counts as two entries: "b", then "c" and "d".
    ASSERT_EQ(app.ChatLog().Pending().size(), 3u);

    app.ChatLog().EnableWriting(TRUE);
    app.ChatLog().Flush();
    // Checked before the event loop runs again: the flush itself hands over the whole list.
    EXPECT_TRUE(app.ChatLog().Pending().empty());
    WaitUntilWritten();
    EXPECT_EQ(Logged(), (Texts{"SEP 2026-03-07", "a", "b", "c", "d"}));
}

TEST_F(ChatLogQueueTest, InLocalModeTheLogLiesBesideTheProgram)
{
    CMessengerApp local;
    local.ReadCommandLine(FreshTestFolder() + "/tovik", {"/local"});
    // The path set here has no effect once /local was read; the log takes the program's path plus
    // ".tql".
    local.SetChatLogPath("/elsewhere/log.tql");
    EXPECT_EQ(local.ChatLog().Path(), FreshTestFolder() + "/tovik.tql");
    EXPECT_EQ(CMessengerApp::GetChatLogVersion(), 1u);
}

TEST_F(ChatLogQueueTest, ResumingHandsOverWhatWaitedInItsOrder)
{
    // "a" is written, or, still waiting for the flush interval, the pause takes it back ahead of "b",
    // so a reader that waits for the writer is not kept waiting by entries the pause holds up.
    Write("a");
    ASSERT_TRUE(app.ChatLog().PauseWriting());
    Write("b");
    ASSERT_FALSE(app.ChatLog().Pending().empty());
    EXPECT_EQ(app.ChatLog().Pending().back().text, "b");
    EXPECT_FALSE(app.ChatLog().IsBusy());
    // Resuming is enough to hand the entries over; no flush is called here.
    app.ChatLog().EnableWriting(TRUE);
    EXPECT_TRUE(app.ChatLog().Pending().empty());
    Write("c");
    WaitUntilWritten();
    EXPECT_EQ(Logged(), (Texts{"SEP 2026-03-07", "a", "b", "c"}));
}

// A normal end writes every entry accepted, a burst's and what a reader left paused alike, and takes
// nothing more.
TEST_F(ChatLogQueueTest, AtExitEveryAcceptedEntryIsWritten)
{
    Texts expected{"SEP 2026-03-07"};
    for (int i = 0; i < 10000; ++i) {
        Write(std::to_string(i));
        expected.push_back(std::to_string(i));
    }
    app.ChatLog().EnableWriting(FALSE);
    Write("paused");
    expected.push_back("paused");
    EXPECT_TRUE(app.ChatLog().WaitForWriter(kChatLogExitWaitMs));
    EXPECT_FALSE(app.ChatLog().IsBusy());
    EXPECT_EQ(Logged(), expected);
    Write("after the exit wait");
    EXPECT_FALSE(app.ChatLog().IsBusy());
    // Still 10002 records: the separator, the 10000 of the burst and "paused".
    EXPECT_EQ(Logged().size(), expected.size());
}

}  // namespace
