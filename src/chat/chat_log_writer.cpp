#include "chat/chat_log_writer.h"

#include "common/app_paths.h"
#include "common/file_helpers.h"
#include "common/path_helpers.h"
#include "platform/file_system.h"
#include "platform/message_window.h"

#include <cstdint>

namespace {

// The log path, settled on the default file below the data root when none is set.
std::string SettleLogPath(ChatLogWriterState& state)
{
    std::lock_guard lock(state.pathMutex);
    if (state.path.empty()) {
        std::string root = GetDataRootFolder();
        if (root.size() >= MAX_PATH) root.resize(MAX_PATH - 1);
        EnsureFolderExists(root, TRUE);
        const std::string folder = JoinPathText(root, "tovik");
        EnsureFolderExists(folder, TRUE);
        state.path = JoinPathText(folder, "tovik.tql");
    }
    return state.path;
}

// Appends the queue to the file. The entries written leave the queue; after a failed write the file
// is cut back to its last whole record, so the next run goes on from there and readers lose nothing.
void WriteQueue(ChatLogWriterState& state)
{
    ReadWriteFile file;
    std::uint64_t end = 0;
    if (!file.Open(SettleLogPath(state)) || !file.Size(end)) return;
    if (end == 0) {
        const std::string header = ChatLogFileHeader();
        if (!file.WriteAt(0, header)) {
            file.Truncate(0);
            return;
        }
        end = header.size();
    }
    std::size_t written = 0;
    for (; written < state.queue.size(); ++written) {
        const ChatLogEntry& entry = state.queue[written];
        const DateTime now = DateTime::Now();
        const bool separatorDue = state.separators.IsSeparatorDue(entry.header, now);
        const std::string bytes = (separatorDue ? EncodeChatLogSeparator(entry.header, now) : std::string()) +
                                  EncodeChatLogRecord(entry.header, entry.text);
        if (!file.WriteAt(end, bytes)) {
            file.Truncate(end);
            break;
        }
        end += bytes.size();
        if (separatorDue) state.separators.NoteSeparator(entry.header, now);
    }
    state.queue.erase(state.queue.begin(), state.queue.begin() + static_cast<std::ptrdiff_t>(written));
}

}  // namespace

DWORD ChatLogWriterThread(std::shared_ptr<ChatLogWriterState> state, HWND mainWindow)
{
    WriteQueue(*state);
    state->busy = FALSE;
    if (mainWindow != nullptr && !state->closing) ::SendMessage(mainWindow, WM_CHAT_LOG_WRITTEN, 0, 0);
    return 0;
}

ChatLogRuns::~ChatLogRuns()
{
    WaitForEnd(std::chrono::milliseconds(0));
}

void ChatLogRuns::Start(const std::shared_ptr<ChatLogWriterState>& state, HWND mainWindow)
{
    JoinEnded();
    state->busy = TRUE;
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([state, mainWindow, ended, signal = m_signal] {
        ChatLogWriterThread(state, mainWindow);
        std::lock_guard lock(signal->mutex);
        *ended = true;
        signal->ended.notify_all();
    });
    m_runs.push_back(Run{std::move(thread), std::move(ended)});
}

bool ChatLogRuns::WaitForEnd(std::chrono::milliseconds bound)
{
    {
        std::unique_lock lock(m_signal->mutex);
        m_signal->ended.wait_for(lock, bound, [this] {
            for (const Run& run : m_runs) {
                if (!*run.ended) return false;
            }
            return true;
        });
    }
    JoinEnded();
    const bool allEnded = m_runs.empty();
    // A run past the bound holds its own state and dies with the process if it has not ended by then.
    for (Run& run : m_runs)
        run.thread.detach();
    m_runs.clear();
    return allEnded;
}

void ChatLogRuns::JoinEnded()
{
    std::erase_if(m_runs, [](Run& run) {
        if (!*run.ended) return false;
        run.thread.join();
        return true;
    });
}
