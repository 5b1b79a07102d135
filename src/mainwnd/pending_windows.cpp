// The unread queue: hidden windows (or unseen senders' records) that received messages wait here,
// and the tray blinks with the first one's head image, until the user opens them.
#include "chat/chat_dlg.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/buddy_tree_ctrl.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/main_window_tray.h"
#include "mainwnd/shell_services.h"
#include "controls/app_settings.h"
#include "mainwnd/pending_icon.h"
#include "mainwnd/unread_box_dlg.h"
#include "chat/unseen_chats.h"
#include "net/buddy_notice.h"
#include "controls/notice_popup_dlg.h"
#include "net/msg_engine.h"

#include <QWidget>

#include <algorithm>

namespace {

constexpr UINT kBlinkPeriodMs = 500;

BOOL IsShownWindow(const QObject* entry)
{
    const auto* widget = qobject_cast<const QWidget*>(entry);
    return widget != nullptr && widget->isVisible();
}

}  // namespace

void CBuddyPanelDlg::QueuePendingWindow(QObject* window, int kind)
{
    if (window == nullptr || IsShownWindow(window)) return;
    const auto queued = std::find(m_pendingWindows.begin(), m_pendingWindows.end(), window);
    if (queued != m_pendingWindows.end()) {
        ++m_pendingCounts[queued - m_pendingWindows.begin()];
        RepaintWaitingCounts();
        return;
    }
    m_pendingWindows.push_back(window);
    m_pendingKinds.push_back(kind);
    m_pendingCounts.push_back(1);
    WatchPendingEntry(window);
    RepaintWaitingCounts();
    if (Blinking()) return;
    if (m_pMainDlg != nullptr) {
        m_pMainDlg->BlinkTrayIcon(TRUE);
        if (m_pendingWindows.size() == 1) UpdatePendingIcon();
    }
    m_blinkTimer.start(kBlinkPeriodMs);
}

void CBuddyPanelDlg::OnBlinkTimer()
{
    // Quiet from the engine's end on, as the engine's own timers are.
    if (m_engine.Closing() || m_engine.Settings() == nullptr) return;
    if (m_pMainDlg != nullptr && IsWindow(m_pMainDlg->GetSafeHwnd())) m_pMainDlg->BlinkTrayIcon(FALSE);
}

void CBuddyPanelDlg::QueuePendingWindow(ChatEndpoint* chat, PendingKind kind)
{
    QueuePendingWindow(dynamic_cast<QObject*>(chat), static_cast<int>(kind));
}

QWidget* CBuddyPanelDlg::OpenPendingEntry(QObject* entry)
{
    if (auto* unseen = dynamic_cast<UnseenChat*>(entry)) {
        // The real window is made now and takes the record's place in the queue.
        return Shell().OpenChatWindow(unseen->Peer(), ChatShowMode::kFindOrCreateHidden);
    }
    return qobject_cast<QWidget*>(entry);
}

void CBuddyPanelDlg::DequeuePendingWindow(QObject* window, BOOL show, BOOL hideBox)
{
    if (hideBox && m_pMainDlg != nullptr && m_pMainDlg->UnreadBox().isVisible()) m_pMainDlg->UnreadBox().HideBox();
    if (show && std::find(m_pendingWindows.begin(), m_pendingWindows.end(), window) != m_pendingWindows.end())
        if (QWidget* opened = OpenPendingEntry(window)) window = opened;
    if (RemovePendingEntry(window) && show) {
        if (auto* widget = qobject_cast<QWidget*>(window)) widget->show();
    }
    // Only a chat the user now sees has been read (a window made hidden for a message has not).
    if (show && IsShownWindow(window))
        if (const BuddyRecord* peer = PendingPeer(window)) ForgetBuddyNotices(*peer);
    AfterPendingChange();
}

void CBuddyPanelDlg::ForgetBuddyNotices(const BuddyRecord& buddy)
{
    ForgetNoticesWithLink(BuddyNoticeLink(buddy));
}

void CBuddyPanelDlg::ForgetNoticesWithLink(const std::string& link)
{
    if (m_pNoticePopup == nullptr) return;
    m_pNoticePopup->RemoveNotices(
        [&link](const NoticeItem& shown) { return !shown.pluginTip && shown.link == link; });
}

void CBuddyPanelDlg::OpenChatOfLostBuddy(const std::string& link)
{
    for (QObject* entry : m_pendingWindows) {
        const BuddyRecord* peer = PendingPeer(entry);
        if (peer == nullptr || BuddyNoticeLink(*peer) != link) continue;
        DequeuePendingWindow(entry, TRUE, TRUE);
        return;
    }
    TellNoChatOpened();
}

void CBuddyPanelDlg::TellNoChatOpened()
{
    TellBriefly("无法打开", "该用户已不在用户列表中，也没有等待查看的消息。");
}

void CBuddyPanelDlg::ForgetPendingWindow(QObject* window)
{
    if (RemovePendingEntry(window)) AfterPendingChange();
}

BOOL CBuddyPanelDlg::RemovePendingEntry(QObject* window)
{
    const auto queued = std::find(m_pendingWindows.begin(), m_pendingWindows.end(), window);
    if (queued == m_pendingWindows.end()) return FALSE;
    const auto at = queued - m_pendingWindows.begin();
    UnwatchPendingEntry(window);
    m_pendingWindows.erase(queued);
    m_pendingKinds.erase(m_pendingKinds.begin() + at);
    m_pendingCounts.erase(m_pendingCounts.begin() + at);
    return TRUE;
}

int CBuddyPanelDlg::WaitingMessages(const BuddyRecord& buddy) const
{
    int waiting = 0;
    for (std::size_t at = 0; at < m_pendingWindows.size(); ++at)
        if (m_pendingKinds[at] == static_cast<int>(PendingKind::kChat) && PendingPeer(m_pendingWindows[at]) == &buddy)
            waiting += m_pendingCounts[at];
    return waiting;
}

void CBuddyPanelDlg::RepaintWaitingCounts()
{
    if (m_tree != nullptr) m_tree->viewport()->update();
}

void CBuddyPanelDlg::AfterPendingChange()
{
    RepaintWaitingCounts();
    if (!m_pendingWindows.empty()) {
        if (m_pMainDlg != nullptr) UpdatePendingIcon();
        return;
    }
    // Nothing waits any more: the blinking stops on the status icon.
    m_blinkTimer.stop();
    if (m_pMainDlg != nullptr) {
        m_pMainDlg->MarkWaitingMessages(false);
        m_pMainDlg->Tray().SetPendingIcon(QIcon());
        m_pMainDlg->Tray().UpdateStatusIcon(FALSE, TRUE, FALSE);
    }
}

void CBuddyPanelDlg::AttachChatWindow(CChatDlg* chat)
{
    if (chat == nullptr) return;
    chat->Attach(m_engine.ChatContext());
    DequeuePendingWindow(chat, TRUE, TRUE);
}

void CBuddyPanelDlg::ReplacePendingWindow(QObject* from, QObject* to)
{
    const auto queued = std::find(m_pendingWindows.begin(), m_pendingWindows.end(), from);
    if (queued == m_pendingWindows.end() || to == nullptr) return;
    UnwatchPendingEntry(from);
    *queued = to;
    WatchPendingEntry(to);
}

void CBuddyPanelDlg::WatchPendingEntry(QObject* entry)
{
    // A window or record that goes while it waits leaves the queue with it.
    m_pendingWatches[entry] =
        QObject::connect(entry, &QObject::destroyed, this, [this, entry] { ForgetPendingWindow(entry); });
}

void CBuddyPanelDlg::UnwatchPendingEntry(QObject* entry)
{
    const auto watch = m_pendingWatches.find(entry);
    if (watch == m_pendingWatches.end()) return;
    QObject::disconnect(watch->second);
    m_pendingWatches.erase(watch);
}

void CBuddyPanelDlg::UpdatePendingIcon()
{
    if (m_pMainDlg == nullptr || m_pendingWindows.empty()) return;
    const ImageList* images = AppHeadImages(FALSE);
    if (images == nullptr) return;
    const int kind = m_pendingKinds.front();
    const BuddyRecord* peer = PendingPeer(m_pendingWindows.front());
    // A chat entry without a peer keeps the icon it had.
    if (kind == 0 && peer == nullptr) return;
    const int count = static_cast<int>(images->size());
    const int index = kind == 1 ? kGroupRoomImage : PendingImageIndex(kind, *peer, count);
    if (index >= 0 && index < count) m_pMainDlg->Tray().SetPendingIcon(QIcon((*images)[index]));
}

BOOL CBuddyPanelDlg::IsPendingWindow(const QObject* window, int kind) const
{
    for (std::size_t i = 0; i < m_pendingWindows.size(); ++i)
        if (m_pendingWindows[i] == window && m_pendingKinds[i] == kind) return TRUE;
    return FALSE;
}
