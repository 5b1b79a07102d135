// The unread queue seen from the main window: the tray's click and the hot key open the oldest
// waiting window.
#include "chat/chat_dlg.h"
#include "groups/group_chat_dlg.h"
#include "groups/group_panel_dlg.h"
#include "mainwnd/shell_services.h"
#include "groups/group_store.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/unread_box_dlg.h"

#include <algorithm>

void CMainDlg::ShowUnreadBox(std::optional<QPoint> under)
{
    CBuddyPanelDlg* panel = BuddyPanel();
    if (panel == nullptr || m_pUnreadBox == nullptr) return;
    m_pUnreadBox->ShowFor(panel->m_pendingWindows, panel->m_pendingKinds, panel->m_pendingCounts, under);
}

void CMainDlg::OpenFirstPendingWindow()
{
    CBuddyPanelDlg* panel = BuddyPanel();
    if (panel == nullptr || panel->m_pendingWindows.empty()) return;
    OpenPendingWindow(panel->m_pendingWindows.front(), TRUE, TRUE);
}

void CMainDlg::OpenPendingWindow(QObject* window, BOOL show, BOOL hideBox)
{
    CBuddyPanelDlg* panel = BuddyPanel();
    if (panel == nullptr || panel->GetSafeHwnd() == nullptr) return;
    const auto queued = std::find(panel->m_pendingWindows.begin(), panel->m_pendingWindows.end(), window);
    if (queued == panel->m_pendingWindows.end()) return;
    const int kind = panel->m_pendingKinds[queued - panel->m_pendingWindows.begin()];
    if (kind == 0) {
        if (show) {
            QWidget* opened = panel->OpenPendingEntry(window);
            if (opened != nullptr) window = opened;
            if (auto* chat = dynamic_cast<CChatDlg*>(opened)) {
                chat->show();
                chat->raise();
                chat->activateWindow();
                chat->ShowAndActivate(FALSE);
                chat->SendReadNotice();
            }
        } else if (auto* chat = qobject_cast<QWidget*>(window)) {
            // Dismissed: the window closes as its close button would close it, except during an
            // assistance or a voice call, where closing would ask whether to end it: it stays as it is.
            const auto* oneToOne = dynamic_cast<CChatDlg*>(chat);
            if (oneToOne == nullptr || !oneToOne->m_features.SessionRuns()) chat->close();
        }
    } else if (auto* group = dynamic_cast<CGroupChatDlg*>(window)) {
        // A room opened from the queue has no unread messages left.
        panel->DequeuePendingWindow(window, show, hideBox);
        if (!show) {
            group->OnCloseButton();
            return;
        }
        group->ShowAndActivate(TRUE);
        if (GroupStore* groups = Shell().Groups())
            if (GroupRecord* record = groups->Find(group->m_group.id)) record->unreadCount = 0;
        if (m_pGroupPanel != nullptr && m_pGroupPanel->GetSafeHwnd() != nullptr)
            m_pGroupPanel->UpdateGroupItemText(group->m_group.id);
        return;
    }
    panel->DequeuePendingWindow(window, show, hideBox);
}

void CMainDlg::ShowPendingChat(QWidget* chatWnd)
{
    CBuddyPanelDlg* panel = BuddyPanel();
    if (panel != nullptr && panel->GetSafeHwnd() != nullptr && panel->IsPendingWindow(chatWnd, 0))
        panel->DequeuePendingWindow(chatWnd, TRUE, TRUE);
}
