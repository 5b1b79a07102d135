#include "chat/chat_log_writer.h"

#include "common/app_paths.h"
#include "common/file_helpers.h"
#include "common/path_helpers.h"
#include "platform/file_system.h"

#include <cstdint>
#include <iterator>

std::string SettleChatLogPath(ChatLogWriterState& state)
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

namespace {

// The entry's record, after the separator that opens its peer's day when it is due (noted in
// separators).
std::string EncodeEntry(const ChatLogEntry& entry, ChatLogSeparatorTable& separators)
{
    const DateTime now = DateTime::Now();
    if (!separators.IsSeparatorDue(entry.header, now)) return EncodeChatLogRecord(entry.header, entry.text);
    separators.NoteSeparator(entry.header, now);
    return EncodeChatLogSeparator(entry.header, now) + EncodeChatLogRecord(entry.header, entry.text);
}

}  // namespace

// After a failed write the file is cut back to its last whole record, so the next write goes on from
// there and readers lose nothing.
void WriteChatLogQueue(ChatLogWriterState& state)
{
    ReadWriteFile file;
    std::uint64_t end = 0;
    if (!file.Open(SettleChatLogPath(state)) || !file.Size(end)) return;
    if (end == 0) {
        const std::string header = ChatLogFileHeader();
        if (!file.WriteAt(0, header)) {
            file.Truncate(0);
            return;
        }
        end = header.size();
    }
    // The whole queue in one write; when that fails, entry by entry, so the file keeps every whole
    // record that fits.
    ChatLogSeparatorTable separators = state.separators;
    std::string all;
    for (const ChatLogEntry& entry : state.queue)
        all += EncodeEntry(entry, separators);
    if (file.WriteAt(end, all)) {
        state.separators = std::move(separators);
        state.queue.clear();
        return;
    }
    file.Truncate(end);
    std::size_t written = 0;
    for (; written < state.queue.size(); ++written) {
        separators = state.separators;
        const std::string bytes = EncodeEntry(state.queue[written], separators);
        if (!file.WriteAt(end, bytes)) {
            file.Truncate(end);
            break;
        }
        end += bytes.size();
        state.separators = std::move(separators);
    }
    state.queue.erase(state.queue.begin(), state.queue.begin() + static_cast<std::ptrdiff_t>(written));
}

ChatLogWriter::ChatLogWriter(std::shared_ptr<ChatLogWriterState> state, std::chrono::milliseconds flushInterval)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->state = std::move(state);
    m_shared->interval = flushInterval;
}

ChatLogWriter::~ChatLogWriter()
{
    Close(std::chrono::milliseconds(0));
}

void ChatLogWriter::Append(std::vector<ChatLogEntry> entries)
{
    bool first = false;
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->closing) return;
        first = m_shared->incoming.empty();
        std::move(entries.begin(), entries.end(), std::back_inserter(m_shared->incoming));
    }
    if (!m_thread.joinable()) m_thread = std::thread(Run, m_shared);
    // Only the first entry of a batch wakes the thread; the rest wait with it for the interval.
    if (first) m_shared->changed.notify_all();
}

void ChatLogWriter::Wake()
{
    m_shared->changed.notify_all();
}

bool ChatLogWriter::IsBusy() const
{
    std::lock_guard lock(m_shared->mutex);
    return !m_shared->incoming.empty() || m_shared->writing;
}

std::vector<ChatLogEntry> ChatLogWriter::TakeWaiting()
{
    std::lock_guard lock(m_shared->mutex);
    std::vector<ChatLogEntry> waiting = std::move(m_shared->incoming);
    m_shared->incoming.clear();
    return waiting;
}

bool ChatLogWriter::Close(std::chrono::milliseconds bound)
{
    bool ended = true;
    {
        std::unique_lock lock(m_shared->mutex);
        m_shared->closing = true;
        m_shared->changed.notify_all();
        if (m_thread.joinable()) ended = m_shared->changed.wait_for(lock, bound, [this] { return m_shared->ended; });
    }
    if (!m_thread.joinable()) return true;
    // The thread holds the shared part itself, so one left running never touches freed memory.
    if (ended)
        m_thread.join();
    else
        m_thread.detach();
    return ended;
}

void ChatLogWriter::Run(std::shared_ptr<Shared> shared)
{
    ChatLogWriterState& state = *shared->state;
    std::unique_lock lock(shared->mutex);
    auto due = [&] { return !shared->incoming.empty() && state.enabled; };
    // What a failed write left (the file would not open: no descriptor left, say) is tried again after
    // a pause, not only once another entry comes, which may be never.
    auto left = [&] { return !state.queue.empty() && state.enabled; };
    while (true) {
        if (state.queue.empty())
            shared->changed.wait(lock, [&] { return shared->closing || due(); });
        else
            shared->changed.wait_for(lock, kChatLogRetryInterval, [&] { return shared->closing || due(); });
        // Gathers what comes within the interval, so that a burst is written with one open.
        if (!shared->closing) shared->changed.wait_for(lock, shared->interval, [&] { return shared->closing; });
        // Only a write that began after closing was set is the last: Append takes nothing once it is,
        // while entries that came in during an earlier write still wait for the next round.
        const bool last = shared->closing;
        if (last || due() || left()) {
            std::move(shared->incoming.begin(), shared->incoming.end(), std::back_inserter(state.queue));
            shared->incoming.clear();
            shared->writing = true;
            lock.unlock();
            WriteChatLogQueue(state);
            lock.lock();
            shared->writing = false;
        }
        if (last) break;
    }
    shared->ended = true;
    shared->changed.notify_all();
}
