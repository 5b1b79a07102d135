// Chat-log entries wait here for the log writer, which takes them from the front.
#include "mainwnd/messenger_app.h"

// Appends without looking at m_bSaveChatLog; the setting is tested in LogChatEntry, so a direct
// call queues its entry even while saving is off.
void CMessengerApp::WriteChatLog(HostId peer, const std::string& displayName, const std::string& groupName,
                                 const std::string& identity, ChatFont font, const std::string& text)
{
    m_pendingChatLog.push_back({peer, displayName, groupName, identity, font, text});
}

void CMessengerApp::LogChatEntry(HostId peer, const std::string& displayName, const std::string& groupName,
                                 const std::string& identity, ChatFont headerFont,
                                 const std::string& headerLine, ChatFont textFont, const std::string& text)
{
    if (!m_bSaveChatLog) return;
    // Two entries, since each carries one font. The header goes in first because the order of the
    // queue is the order of the log.
    WriteChatLog(peer, displayName, groupName, identity, headerFont, headerLine);
    WriteChatLog(peer, displayName, groupName, identity, textFont, text);
}

void CMessengerApp::SetSaveChatLog(BOOL on)
{
    // Affects later calls of LogChatEntry only; entries already queued stay.
    m_bSaveChatLog = on;
}
