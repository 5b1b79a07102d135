// The one-to-one window's history: the peer's past messages read from the chat log into the message
// view, and the button that opens the viewer of the whole log.
#include "chat/chat_dlg.h"

#include "chat/chat_history.h"
#include "chat/chat_log_access.h"
#include "chat/chat_log_filter_dlg.h"
#include "chat/chat_log_reader.h"
#include "chat/tagged_view_insert.h"
#include "net/buddy_identity.h"
#include "platform/message_box.h"

#include <cstdio>

namespace {

// The most records the view takes at once; older ones are read in the viewer of the whole log.
constexpr std::size_t kHistoryViewRecords = 2000;

ChatFont NoteFont()
{
    ChatFont font = DefaultChatFont();
    font.color = kChatLogSeparatorColor;
    return font;
}

}  // namespace

void CChatDlg::RegisterHistoryCommands()
{
    m_commands.Add(kChatLogButton, 0, [this](UINT) { OnChatHistory(); });
    m_commands.Add(kChatAllLogs, 0, [this](UINT) { OnAllChatHistory(); });
}

void CChatDlg::OnChatHistory()
{
    SendReadNotice();
    if (!ChatLogFileExistsOrAsk(GetSafeHwnd(), "提示") || m_peers.empty()) return;
    const BuddyRecord& peer = *m_peers.front();
    CChatLogFilterDlg dialog(this);
    dialog.m_filter = DefaultChatHistoryFilter(
        peer, m_pSettings != nullptr && MemoStandingOf(peer, *m_pSettings) == MemoStanding::kClaims);
    if (dialog.DoModal() != IDOK) return;

    const ChatLogSession session;
    if (!session.Ready()) return;
    m_viewMsg.ClearAndSetText("");
    ChatLogReader log;
    if (log.Open(session.Path(), ChatLogReader::DamagedTail::kCut)) {
        const std::vector<std::uint32_t> records =
            PeerHistoryRecords(log, peer, dialog.m_filter, DayNumber(DateTime::Now()));
        const std::size_t first = records.size() > kHistoryViewRecords ? records.size() - kHistoryViewRecords : 0;
        if (first > 0) {
            char note[160];
            std::snprintf(note, sizeof note, "(只显示最近的 %zu 条记录，更早的记录请点击\"全部记录\"查看)\n",
                          kHistoryViewRecords);
            InsertTaggedBody(&m_noticeFont, note, FALSE, kTagPicturesFromHistory);
        }
        for (std::size_t i = first; i < records.size(); ++i) {
            const ChatLogRecordView record = log.View(records[i]);
            InsertTaggedBody(&record.font, std::string(record.text), FALSE, kTagPicturesFromHistory);
        }
        if (const std::string note = ChatLogDamageNote(log.Damages()); !note.empty()) {
            const ChatFont font = NoteFont();
            InsertTaggedBody(&font, note + "\n", FALSE, kTagPicturesFromHistory);
        }
    }
    // What is not in the file yet is shown from memory, whatever the filter.
    for (const ChatLogEntry& entry : session.UnwrittenEntries())
        if (IsPendingEntryOfPeer(entry.header, peer))
            InsertTaggedBody(&entry.header.font, entry.text, FALSE, kTagPicturesFromHistory);
    TrimMemoryIfAsked(m_pSettings);
}

void CChatDlg::OnAllChatHistory()
{
    SendReadNotice();
    if (const ChatLogAccess& access = GetChatLogAccess(); access.openViewer) access.openViewer();
    TrimMemoryIfAsked(m_pSettings);
}
