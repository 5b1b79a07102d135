#pragma once
// The chat-log writer: one thread for the program's life that appends the accepted entries to the log
// file. Entries are gathered for a short flush interval and then written together with one open of
// the file, so a burst of messages costs a few opens instead of one per message. What a kill -9 can
// lose is bounded by that interval (and the write under way); a normal end writes everything.
#include "chat/chat_log_file.h"
#include "platform/win_types.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// How long accepted entries may wait before they are written.
constexpr std::chrono::milliseconds kChatLogFlushInterval{100};
// How long entries that could not be written wait before the thread tries them again.
constexpr std::chrono::milliseconds kChatLogRetryInterval{1000};

// What the writer's thread works on; the application sets the switches and the path.
struct ChatLogWriterState {
    std::atomic<BOOL> save{FALSE};     // entries are accepted only while set
    std::atomic<BOOL> enabled{TRUE};   // cleared while a reader uses the file
    std::atomic<bool> closing{false};  // the program is ending: nothing more is accepted

    std::mutex pathMutex;
    std::string path;  // empty: the default file below the data root, filled in by the first write

    std::vector<ChatLogEntry> queue;   // the writing thread's alone
    ChatLogSeparatorTable separators;  // the writing thread's alone
};

// The log path, settled on the default file below the data root when none is set.
std::string SettleChatLogPath(ChatLogWriterState& state);

// Appends the queue to the file. The entries written leave the queue; those that could not be
// written (the file would not open, or a write failed) stay for the next time.
void WriteChatLogQueue(ChatLogWriterState& state);

class ChatLogWriter {
public:
    explicit ChatLogWriter(std::shared_ptr<ChatLogWriterState> state,
                           std::chrono::milliseconds flushInterval = kChatLogFlushInterval);
    // Closes without waiting: a write still under way ends on its own.
    ~ChatLogWriter();
    ChatLogWriter(const ChatLogWriter&) = delete;
    ChatLogWriter& operator=(const ChatLogWriter&) = delete;

    // Takes the entries for the file, in order; the thread starts with the first.
    void Append(std::vector<ChatLogEntry> entries);
    // Writing may go on after a pause (the state's enabled switch set again).
    void Wake();
    // Entries accepted and not yet written, or a write under way.
    bool IsBusy() const;
    // Gives back the entries that wait for the flush interval and are not being written yet, oldest
    // first, so that a reader who pauses writing holds them with those that arrive while it reads,
    // instead of waiting for a writer that the pause keeps from them.
    std::vector<ChatLogEntry> TakeWaiting();
    // Writes what was accepted at once and ends the thread, waiting at most bound for it; a thread
    // still writing then is left to end with the process. True when it had ended.
    bool Close(std::chrono::milliseconds bound);

private:
    struct Shared {
        std::shared_ptr<ChatLogWriterState> state;
        std::chrono::milliseconds interval;
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<ChatLogEntry> incoming;
        bool writing = false;
        bool closing = false;
        bool ended = false;
    };
    static void Run(std::shared_ptr<Shared> shared);

    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
};
