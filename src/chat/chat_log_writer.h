#pragma once
// The chat-log writer: each run is a thread that appends the queued entries to the log file, then tells
// the main window (which hands over the entries that waited meanwhile).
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

// Sent by a writer run to the main window when it has ended.
constexpr UINT WM_CHAT_LOG_WRITTEN = WM_USER + 190;

// Shared by the user-interface thread and the writer runs. Runs hold it too, so one that is left
// running at exit never touches freed memory.
struct ChatLogWriterState {
    std::atomic<BOOL> save{FALSE};     // entries are accepted only while set
    std::atomic<BOOL> enabled{TRUE};   // cleared while a reader uses the file
    std::atomic<BOOL> busy{FALSE};     // a run is writing; the queue is then the run's alone
    std::atomic<bool> closing{false};  // the program is ending: runs end without their end message

    std::mutex pathMutex;
    std::string path;  // empty: the default file below the data root, filled in by the first run

    std::vector<ChatLogEntry> queue;
    ChatLogSeparatorTable separators;  // only runs touch it, one at a time
};

// One writer run: the queue goes to the file (or stays for the next run when the file cannot be
// opened), busy is cleared, then mainWindow (when not null) gets WM_CHAT_LOG_WRITTEN. Returns 0.
DWORD ChatLogWriterThread(std::shared_ptr<ChatLogWriterState> state, HWND mainWindow);

// The threads of the writer runs.
class ChatLogRuns {
public:
    ChatLogRuns() = default;
    // Leaves any run still going to end on its own.
    ~ChatLogRuns();
    ChatLogRuns(const ChatLogRuns&) = delete;
    ChatLogRuns& operator=(const ChatLogRuns&) = delete;

    // Sets busy and starts a run (user-interface thread only).
    void Start(const std::shared_ptr<ChatLogWriterState>& state, HWND mainWindow);
    // Waits at most bound for the runs to end and joins those that did; one still going is left to
    // end on its own. True when none was left.
    bool WaitForEnd(std::chrono::milliseconds bound);

private:
    struct Run {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };
    // What a run's thread signals as its last step; the run keeps it alive after it was left.
    struct EndSignal {
        std::mutex mutex;
        std::condition_variable ended;
    };
    // Joins the runs whose threads have ended.
    void JoinEnded();

    std::shared_ptr<EndSignal> m_signal = std::make_shared<EndSignal>();
    std::vector<Run> m_runs;
};
