/*
 * Passes accepted entries through m_pending to the writer, and holds them there while writing is
 * paused. Pausing also takes back what the writer has not begun, and resuming hands everything
 * over in the old order. The state object is shared with the writer.
 */
#include "app/chat_log_queue.h"

#include "platform/modal_loop.h"

#include <QCoreApplication>

#include <algorithm>
#include <iterator>

void ChatLogQueue::Write(HostId peer, const std::string& displayName, const std::string& groupName,
                         const std::string& identity, ChatFont font, const std::string& text)
{
    // Saving is checked on acceptance only; entries taken earlier are still written after it is
    // turned off.
    if (!m_state->save) return;
    Accept({{MakeChatLogHeader(peer, displayName, groupName, identity, font), text}});
}

void ChatLogQueue::WritePair(HostId peer, const std::string& displayName, const std::string& groupName,
                             const std::string& identity, ChatFont headingFont, const std::string& heading,
                             ChatFont textFont, const std::string& text)
{
    if (!m_state->save) return;
    // Built in place: a braced list would copy both entries once more.
    std::vector<ChatLogEntry> entries;
    entries.reserve(2);
    entries.push_back({MakeChatLogHeader(peer, displayName, groupName, identity, headingFont), heading});
    entries.push_back({MakeChatLogHeader(peer, displayName, groupName, identity, textFont), text});
    Accept(std::move(entries));
}

void ChatLogQueue::Accept(std::vector<ChatLogEntry> entries)
{
    std::move(entries.begin(), entries.end(), std::back_inserter(m_pending));
    Flush();
}

void ChatLogQueue::Flush()
{
    if (m_pending.empty() || !m_state->enabled || m_state->closing) return;
    m_writer.Append(std::move(m_pending));
    // A moved-from vector has no promised content, so it is emptied before reuse.
    m_pending.clear();
}

BOOL ChatLogQueue::PauseWriting()
{
    EnableWriting(FALSE);
    while (IsBusy()) {
        // Checked on each turn, since the events processed here may bring the quit request.
        if (QuitRequested()) return FALSE;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return QuitRequested() ? FALSE : TRUE;
}

void ChatLogQueue::ResumeWriting()
{
    EnableWriting(TRUE);
    Flush();
}

BOOL ChatLogQueue::IsBusy() const
{
    return m_writer.IsBusy();
}

void ChatLogQueue::EnableWriting(BOOL enable)
{
    m_state->enabled = enable;
    if (!enable) {
        std::vector<ChatLogEntry> waiting = m_writer.TakeWaiting();
        // What the writer held is older, so it goes in front: A and B taken back before a pending
        // C give A, B, C.
        m_pending.insert(m_pending.begin(), std::make_move_iterator(waiting.begin()),
                         std::make_move_iterator(waiting.end()));
        return;
    }
    m_writer.Wake();
    Flush();
}

void ChatLogQueue::SetPath(const std::string& path)
{
    std::lock_guard lock(m_state->pathMutex);
    m_state->path = path;
}

std::string ChatLogQueue::Path() const
{
    return SettleChatLogPath(*m_state);
}

void ChatLogQueue::SetSave(BOOL save)
{
    m_state->save = save;
}

BOOL ChatLogQueue::WaitForWriter(DWORD boundMs)
{
    // What a reader left paused is written too: nothing accepted is lost at a normal end.
    m_state->enabled = TRUE;
    // Must run before closing is set, because Flush hands over nothing from then on.
    Flush();
    m_state->closing = true;
    return m_writer.Close(std::chrono::milliseconds(boundMs)) ? TRUE : FALSE;
}
