#include "chat/chat_log_writer.h"

#include "chat/chat_log_records.h"
#include "platform/clock.h"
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
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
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
    // One write on this thread, as the writer's thread does it.
    void Run() { WriteChatLogQueue(*state); }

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

std::vector<ChatLogEntry> Entries(const char* login, int from, int count)
{
    std::vector<ChatLogEntry> entries;
    for (int i = from; i < from + count; ++i)
        entries.push_back({MakeChatLogHeader(Peer(login), login, "", "", DefaultChatFont()), std::to_string(i)});
    return entries;
}

Texts Numbered(int count)
{
    Texts texts{"SEP 2026-03-07"};
    for (int i = 0; i < count; ++i)
        texts.push_back(std::to_string(i));
    return texts;
}

// A burst is written whole and in order, and closing writes what was accepted without waiting for the
// interval; nothing is taken after the close.
TEST_F(ChatLogWriterTest, TheThreadWritesABurstInOrderAndEverythingAtTheClose)
{
    ChatLogWriter writer(state, std::chrono::hours(1));
    for (int i = 0; i < 10000; ++i)
        writer.Append(Entries("li", i, 1));
    EXPECT_TRUE(writer.IsBusy());
    EXPECT_TRUE(writer.Close(std::chrono::seconds(10)));
    EXPECT_FALSE(writer.IsBusy());
    writer.Append(Entries("li", 10000, 1));
    EXPECT_FALSE(writer.IsBusy());
    EXPECT_EQ(LoggedTexts(ReadLoggedRecords(path)), Numbered(10000));
}

// Entries accepted while the thread writes, just before the close, are written too: the write under
// way is not the last one. The file gets its header before the burst is encoded, so once it has one the
// thread holds the burst and the next entry comes during that write.
TEST_F(ChatLogWriterTest, WhatCameDuringTheWriteBeforeTheCloseIsWrittenToo)
{
    constexpr int kBurst = 200000;
    ChatLogWriter writer(state, std::chrono::milliseconds(0));
    writer.Append(Entries("li", 0, kBurst));
    ASSERT_TRUE(PumpUntil([&] {
        struct stat file {};
        return stat(path.c_str(), &file) == 0 && file.st_size > 0;
    }));
    writer.Append(Entries("li", kBurst, 1));
    EXPECT_TRUE(writer.Close(std::chrono::seconds(60)));
    const Texts logged = LoggedTexts(ReadLoggedRecords(path));
    ASSERT_EQ(logged.size(), kBurst + 2u);
    EXPECT_EQ(logged.back(), std::to_string(kBurst));
}

TEST_F(ChatLogWriterTest, EntriesReachTheFileWithinTheFlushInterval)
{
    ChatLogWriter writer(state, std::chrono::milliseconds(20));
    writer.Append(Entries("li", 0, 3));
    ASSERT_TRUE(PumpUntil([&] { return !writer.IsBusy(); }));
    EXPECT_EQ(LoggedTexts(ReadLoggedRecords(path)), Numbered(3));
    // Paused by a reader: entries wait until writing may go on.
    state->enabled = FALSE;
    writer.Append(Entries("li", 3, 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(LoggedTexts(ReadLoggedRecords(path)), Numbered(3));
    state->enabled = TRUE;
    writer.Wake();
    ASSERT_TRUE(PumpUntil([&] { return !writer.IsBusy(); }));
    EXPECT_EQ(LoggedTexts(ReadLoggedRecords(path)), Numbered(4));
}

// Entries whose write failed (here the file's folder was missing) reach the file once it opens again,
// though no entry comes after them.
TEST_F(ChatLogWriterTest, AFailedWriteIsTriedAgainWithoutAnotherEntry)
{
    const std::string folder = path + ".later";
    state->path = folder + "/tovik.tql";
    ChatLogWriter writer(state, std::chrono::milliseconds(0));
    writer.Append(Entries("li", 0, 2));
    ASSERT_TRUE(PumpUntil([&] { return !writer.IsBusy(); }));
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_TRUE(PumpUntil([&] {
        struct stat file {};
        return stat(state->path.c_str(), &file) == 0 &&
               file.st_size > static_cast<off_t>(ChatLogFileHeader().size());
    }));
    EXPECT_EQ(LoggedTexts(ReadLoggedRecords(state->path)), Numbered(2));
}

// A process killed outright loses at most what it accepted within the last flush interval: a child
// appends numbered entries and reports each one on a pipe until it is killed; every entry it reported
// earlier than the interval (with room for a slow machine) before the kill is in the file, and the
// file holds whole records in order, without a gap.
TEST_F(ChatLogWriterTest, AKillLosesAtMostTheLastFlushInterval)
{
    using Clock = std::chrono::steady_clock;
    constexpr auto kSlack = std::chrono::milliseconds(900);
    int reports[2];
    ASSERT_EQ(pipe(reports), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(reports[0]);
        auto own = std::make_shared<ChatLogWriterState>();
        own->path = path;
        ChatLogWriter writer(own);
        for (int i = 0;; ++i) {
            writer.Append(Entries("li", i, 1));
            if (write(reports[1], &i, sizeof i) != sizeof i) _exit(1);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    close(reports[1]);
    std::vector<Clock::time_point> reportedAt;
    const Clock::time_point killAt = Clock::now() + std::chrono::milliseconds(1500);
    int number = 0;
    while (Clock::now() < killAt && read(reports[0], &number, sizeof number) == sizeof number)
        reportedAt.push_back(Clock::now());
    kill(child, SIGKILL);
    const Clock::time_point killed = Clock::now();
    int status = 0;
    waitpid(child, &status, 0);
    close(reports[0]);

    const Texts logged = LoggedTexts(ReadLoggedRecords(path));
    ASSERT_FALSE(logged.empty());
    const int written = static_cast<int>(logged.size()) - 1;
    EXPECT_EQ(logged, Numbered(written));
    int due = 0;  // reported before the interval (and the slack) ahead of the kill
    while (due < static_cast<int>(reportedAt.size()) && reportedAt[due] < killed - kChatLogFlushInterval - kSlack)
        ++due;
    EXPECT_GT(due, 0);
    EXPECT_GE(written, due) << "entries reported " << reportedAt.size() << ", written " << written;
}

}  // namespace

namespace {

// A reader that pauses writing while entries wait for the flush interval takes them back, so it never
// waits for a writer that the pause keeps from them; given again, they are written in order.
TEST_F(ChatLogWriterTest, APauseTakesBackWhatWaitsForTheInterval)
{
    ChatLogWriter writer(state, std::chrono::seconds(5));
    writer.Append(Entries("li", 0, 2));
    state->enabled = FALSE;
    std::vector<ChatLogEntry> waiting = writer.TakeWaiting();
    EXPECT_EQ(waiting.size(), 2u);
    EXPECT_FALSE(writer.IsBusy());
    state->enabled = TRUE;
    writer.Append(std::move(waiting));
    writer.Append(Entries("li", 2, 1));
    EXPECT_TRUE(writer.Close(std::chrono::seconds(5)));
    EXPECT_EQ(LoggedTexts(ReadLoggedRecords(path)), Numbered(3));
}

}  // namespace
