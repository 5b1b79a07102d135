#include "chat/chat_log_writer.h"

#include "chat/chat_log_records.h"
#include "platform/clock.h"
#include "platform/message_window.h"
#include "support/pump_events.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr std::int64_t kMarch7Noon = 1772884800;  // 2026-03-07 12:00:00 local
constexpr std::int64_t kDay = 86400;

HostId Peer(const char* login)
{
    HostId peer;
    std::strcpy(peer.userName, login);
    std::strcpy(peer.hostName, "PC");
    peer.address = 0x0501A8C0;
    return peer;
}

class ChatLogWriterTest : public ::testing::Test {
protected:
    ChatLogWriterTest() { state->path = path; }

    void Queue(const char* login, const std::string& text)
    {
        state->queue.push_back({MakeChatLogHeader(Peer(login), login, "", "", DefaultChatFont()), text});
    }
    // One run on this thread, as it would go on its own.
    void Run() { EXPECT_EQ(ChatLogWriterThread(state, nullptr), 0u); }

    ClockOverride clock{0, kMarch7Noon};
    const std::string path = FreshTestFolder() + "/tovik.tql";
    std::shared_ptr<ChatLogWriterState> state = std::make_shared<ChatLogWriterState>();
};

using Texts = std::vector<std::string>;

TEST_F(ChatLogWriterTest, AMissingFileGetsTheHeaderAndAnExistingOneIsExtended)
{
    Queue("li", "a");
    Run();
    EXPECT_TRUE(state->queue.empty());
    EXPECT_EQ(LoggedTexts(ReadLoggedRecords(path)), (Texts{"SEP 2026-03-07", "a"}));

    // The next start of the program: a separator again, but no second file header.
    state = std::make_shared<ChatLogWriterState>();
    state->path = path;
    Queue("li", "b");
    Run();
    EXPECT_EQ(LoggedTexts(ReadLoggedRecords(path)), (Texts{"SEP 2026-03-07", "a", "SEP 2026-03-07", "b"}));
}

TEST_F(ChatLogWriterTest, OnlyTheUserCanReadTheLog)
{
    const mode_t umaskBefore = umask(022);
    for (const bool existed : {false, true}) {
        if (existed) {
            ASSERT_EQ(chmod(path.c_str(), 0644), 0);
        }
        Queue("li", "secret");
        Run();
        struct stat info {};
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << (existed ? "an existing log" : "a new log");
    }
    umask(umaskBefore);
}

TEST_F(ChatLogWriterTest, ASeparatorOpensEachPeersEntriesOfTheDay)
{
    struct Step {
        std::int64_t at;
        const char* login;
        const char* text;
    } const steps[] = {
        {kMarch7Noon, "li", "1"},
        {kMarch7Noon + 3600, "li", "2"},
        {kMarch7Noon + 3600, "wang", "3"},
        {kMarch7Noon + kDay / 2, "li", "4"},  // 00:00 of the next day
        {kMarch7Noon + kDay / 2, "wang", "5"},
        {kMarch7Noon + kDay / 2 + 60, "li", "6"},
    };
    for (const Step& step : steps) {
        clock.SetLocalUnixSeconds(step.at);
        Queue(step.login, step.text);
        Run();
    }
    const std::vector<LoggedRecord> records = ReadLoggedRecords(path);
    EXPECT_EQ(LoggedTexts(records), (Texts{"SEP 2026-03-07", "1", "2", "SEP 2026-03-07", "3",
                                           "SEP 2026-03-08", "4", "SEP 2026-03-08", "5", "6"}));
    ASSERT_EQ(records.size(), 10u);
    EXPECT_EQ(records[3].loginName, "wang");  // a separator carries the peer of its entry
    EXPECT_EQ(records[3].displayName, "wang");
    EXPECT_EQ(records[3].address, 0x0501A8C0u);
}

TEST_F(ChatLogWriterTest, AFileThatCannotBeOpenedKeepsTheQueueForTheNextRun)
{
    state->path = path + ".missing/tovik.tql";
    Queue("li", "a");
    Queue("li", "b");
    Run();
    EXPECT_EQ(state->queue.size(), 2u);
    EXPECT_FALSE(state->busy);

    state->path = path;
    Queue("li", "c");
    Run();
    EXPECT_EQ(LoggedTexts(ReadLoggedRecords(path)), (Texts{"SEP 2026-03-07", "a", "b", "c"}));
}

// A write that fails part-way (here at a file size limit) leaves the file ending in its last whole
// record, and the entries not yet written for the next run, which goes on without damage.
TEST_F(ChatLogWriterTest, AFailedWriteStopsTheRunWithoutLeavingAPartRecord)
{
    for (const char* text : {"first", "second", "third"})
        Queue("li", std::string(1000, text[0]));
    const std::string firstRecords = EncodeChatLogSeparator(state->queue[0].header, DateTime::Now()) +
                                     EncodeChatLogRecord(state->queue[0].header, state->queue[0].text);

    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    limited.rlim_cur = 4 + firstRecords.size() + 500;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    Run();
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);

    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(path, bytes));
    EXPECT_EQ(bytes.size(), 4 + firstRecords.size());
    EXPECT_EQ(state->queue.size(), 2u);

    Run();
    EXPECT_EQ(LoggedTexts(ReadLoggedRecords(path)), (Texts{"SEP 2026-03-07", std::string(1000, 'f'),
                                                           std::string(1000, 's'), std::string(1000, 't')}));
}

TEST_F(ChatLogWriterTest, WithoutAPathTheLogGoesToTheDataFolder)
{
    state->path.clear();
    Queue("li", "a");
    Run();
    const std::string expected = std::string(std::getenv("XDG_DATA_HOME")) + "/tovik/tovik.tql";
    EXPECT_EQ(state->path, expected);
    EXPECT_EQ(LoggedTexts(ReadLoggedRecords(expected)), (Texts{"SEP 2026-03-07", "a"}));
}

// A window that counts the writer's end messages.
class EndMessageWindow : public MessageWindow {
public:
    LRESULT WindowProc(UINT message, WPARAM, LPARAM) override
    {
        if (message == WM_CHAT_LOG_WRITTEN) ++endMessages;
        return 0;
    }
    int endMessages = 0;
};

TEST_F(ChatLogWriterTest, ARunEndsByTellingTheMainWindowAfterItIsIdle)
{
    EndMessageWindow window;
    ASSERT_TRUE(window.CreateWindowHandle());
    ChatLogRuns runs;
    Queue("li", "a");
    runs.Start(state, window.GetSafeHwnd());
    ASSERT_TRUE(PumpUntil([&] { return window.endMessages == 1; }));
    EXPECT_FALSE(state->busy);
    EXPECT_TRUE(runs.WaitForEnd(std::chrono::seconds(5)));
    EXPECT_EQ(LoggedTexts(ReadLoggedRecords(path)), (Texts{"SEP 2026-03-07", "a"}));
}

// The exit wait runs on the thread of the main window, which then handles no messages: a run caught in
// its end message to a window that still exists is given up after the bound, and its send returns once
// the window goes.
TEST_F(ChatLogWriterTest, TheExitWaitIsBoundedWhenARunWaitsForTheWaitingThread)
{
    auto window = std::make_unique<EndMessageWindow>();
    ASSERT_TRUE(window->CreateWindowHandle());
    ChatLogRuns runs;
    Queue("li", "a");
    runs.Start(state, window->GetSafeHwnd());
    while (state->busy)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(runs.WaitForEnd(std::chrono::milliseconds(200)));
    window.reset();
    // The left run holds its own state; it ends on its own without touching anything that went.
    const std::weak_ptr<ChatLogWriterState> left = state;
    state.reset();
    for (int i = 0; i < 5000 && !left.expired(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(left.expired());
}

}  // namespace
