// The group window's chat log: the room's records of the chosen days read from the log file into the
// message view, and the button that opens the viewer of the whole log.
#include "groups/group_chat_dlg.h"

#include "chat/chat_dlg_ids.h"
#include "chat/chat_history.h"
#include "chat/chat_log_access.h"
#include "chat/chat_log_reader.h"
#include "chat/tagged_view_insert.h"
#include "groups/group_chat_texts.h"
#include "groups/group_log_filter_dlg.h"
#include "platform/message_box.h"

BOOL CGroupChatDlg::OnChatLogCommand(UINT id)
{
    if (id == kChatLogButton) {
        OnChatLog();
        return TRUE;
    }
    if (id == kChatAllLogs) {
        OnAllChatLogs();
        return TRUE;
    }
    return FALSE;
}

void CGroupChatDlg::OnChatLog()
{
    if (!ChatLogFileExistsOrAsk(GetSafeHwnd(), "提示")) return;
    CGroupLogFilterDlg dialog(this);
    if (dialog.DoModal() != IDOK) return;

    const ChatLogSession session;
    if (!session.Ready()) return;
    m_viewMsg.ClearAndSetText("");
    const DWORD room = GroupLogPeer(m_group.id).address;
    // The room's view reads the file as it is: a damaged tail is left for the one-to-one history and
    // the viewer to cut.
    ChatLogReader log;
    if (log.Open(session.Path(), ChatLogReader::DamagedTail::kKeep)) {
        for (const std::uint32_t index :
             GroupHistoryRecords(log, room, static_cast<ChatLogRange>(dialog.m_range), DayNumber(DateTime::Now()))) {
            const ChatLogRecordView record = log.View(index);
            InsertTaggedMessage(&record.font, std::string(record.text), FALSE, kTagPicturesFromHistory);
        }
        if (const std::string note = ChatLogDamageNote(log.Damages()); !note.empty()) {
            ChatFont font = DefaultChatFont();
            font.color = kChatLogSeparatorColor;
            InsertTaggedMessage(&font, note + "\n", FALSE, kTagPicturesFromHistory);
        }
    }
    for (const ChatLogEntry& entry : session.UnwrittenEntries())
        if (entry.header.address == room)
            InsertTaggedMessage(&entry.header.font, entry.text, FALSE, kTagPicturesFromHistory);
    TrimMemoryIfAsked(m_pSettings);
}

void CGroupChatDlg::OnAllChatLogs()
{
    if (const ChatLogAccess& access = GetChatLogAccess(); access.openViewer) access.openViewer();
    TrimMemoryIfAsked(m_pSettings);
}
