// The application's side of the chat log: entries are accepted here and handed to the one writer
// thread, or kept in order while a reader has paused writing.
#include "common/path_helpers.h"
#include "app/messenger_app.h"
#include "platform/modal_loop.h"

#include <QCoreApplication>

#include <algorithm>
#include <iterator>

void CMessengerApp::WriteChatLog(HostId peer, const std::string& displayName, const std::string& groupName,
                                 const std::string& identity, ChatFont font, const std::string& text)
{
    if (!m_chatLog->save) return;
    AcceptChatLogEntries({{MakeChatLogHeader(peer, displayName, groupName, identity, font), text}});
}

void CMessengerApp::WriteChatLogPair(HostId peer, const std::string& displayName,
                                     const std::string& groupName, const std::string& identity,
                                     ChatFont headingFont, const std::string& heading, ChatFont textFont,
                                     const std::string& text)
{
    if (!m_chatLog->save) return;
    // Built in place: a braced list would copy both entries once more.
    std::vector<ChatLogEntry> entries;
    entries.reserve(2);
    entries.push_back({MakeChatLogHeader(peer, displayName, groupName, identity, headingFont), heading});
    entries.push_back({MakeChatLogHeader(peer, displayName, groupName, identity, textFont), text});
    AcceptChatLogEntries(std::move(entries));
}

void CMessengerApp::AcceptChatLogEntries(std::vector<ChatLogEntry> entries)
{
    std::move(entries.begin(), entries.end(), std::back_inserter(m_pendingChatLog));
    FlushChatLog();
}

void CMessengerApp::FlushChatLog()
{
    if (m_pendingChatLog.empty() || !m_chatLog->enabled || m_chatLog->closing) return;
    m_chatLogWriter.Append(std::move(m_pendingChatLog));
    m_pendingChatLog.clear();
}

BOOL CMessengerApp::PauseChatLogWriting()
{
    EnableChatLogWriting(FALSE);
    while (IsChatLogBusy()) {
        if (QuitRequested()) return FALSE;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return QuitRequested() ? FALSE : TRUE;
}

void CMessengerApp::ResumeChatLogWriting()
{
    EnableChatLogWriting(TRUE);
    FlushChatLog();
}

BOOL CMessengerApp::IsChatLogBusy() const
{
    return m_chatLogWriter.IsBusy();
}

void CMessengerApp::EnableChatLogWriting(BOOL enable)
{
    m_chatLog->enabled = enable;
    if (!enable) {
        std::vector<ChatLogEntry> waiting = m_chatLogWriter.TakeWaiting();
        m_pendingChatLog.insert(m_pendingChatLog.begin(), std::make_move_iterator(waiting.begin()),
                                std::make_move_iterator(waiting.end()));
        return;
    }
    m_chatLogWriter.Wake();
    FlushChatLog();
}

void CMessengerApp::SetChatLogPath(const std::string& path)
{
    std::lock_guard lock(m_chatLog->pathMutex);
    m_chatLog->path = m_bLocalMode ? JoinPathText(m_strProgramFolder, "tovik.tql") : path;
}

std::string CMessengerApp::GetChatLogPath() const
{
    return SettleChatLogPath(*m_chatLog);
}

void CMessengerApp::SetSaveChatLog(BOOL save)
{
    m_chatLog->save = save;
}

DWORD CMessengerApp::GetChatLogVersion()
{
    return kChatLogFormat;
}

BOOL CMessengerApp::WaitForChatLogWriter(DWORD boundMs)
{
    // What a reader left paused is written too: nothing accepted is lost at a normal end.
    m_chatLog->enabled = TRUE;
    FlushChatLog();
    m_chatLog->closing = true;
    return m_chatLogWriter.Close(std::chrono::milliseconds(boundMs)) ? TRUE : FALSE;
}
