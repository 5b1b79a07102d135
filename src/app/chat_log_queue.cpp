// The application's side of the chat log: entries are accepted here and handed to writer runs, one
// run at a time, on threads of their own.
#include "common/path_helpers.h"
#include "mainwnd/main_dlg.h"
#include "app/messenger_app.h"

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
    AcceptChatLogEntries({{MakeChatLogHeader(peer, displayName, groupName, identity, headingFont), heading},
                          {MakeChatLogHeader(peer, displayName, groupName, identity, textFont), text}});
}

void CMessengerApp::AcceptChatLogEntries(std::vector<ChatLogEntry> entries)
{
    if (m_chatLog->busy || !m_chatLog->enabled || m_chatLog->closing) {
        std::move(entries.begin(), entries.end(), std::back_inserter(m_pendingChatLog));
        return;
    }
    std::move(entries.begin(), entries.end(), std::back_inserter(m_chatLog->queue));
    StartChatLogRun();
}

void CMessengerApp::FlushChatLog()
{
    if (m_pendingChatLog.empty() || m_chatLog->busy || !m_chatLog->enabled || m_chatLog->closing) return;
    std::move(m_pendingChatLog.begin(), m_pendingChatLog.end(), std::back_inserter(m_chatLog->queue));
    m_pendingChatLog.clear();
    StartChatLogRun();
}

void CMessengerApp::StartChatLogRun()
{
    m_chatLogRuns.Start(m_chatLog, m_pMainWnd != nullptr ? m_pMainWnd->GetSafeHwnd() : nullptr);
}

BOOL CMessengerApp::IsChatLogBusy() const
{
    return m_chatLog->busy;
}

void CMessengerApp::EnableChatLogWriting(BOOL enable)
{
    m_chatLog->enabled = enable;
}

void CMessengerApp::SetChatLogPath(const std::string& path)
{
    std::lock_guard lock(m_chatLog->pathMutex);
    m_chatLog->path = m_bLocalMode ? JoinPathText(m_strProgramFolder, "tovik.tql") : path;
}

std::string CMessengerApp::GetChatLogPath() const
{
    std::lock_guard lock(m_chatLog->pathMutex);
    return m_chatLog->path;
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
    m_chatLog->closing = true;
    return m_chatLogRuns.WaitForEnd(std::chrono::milliseconds(boundMs)) ? TRUE : FALSE;
}
