// The unread queue seen from the main window: the tray's click and the hot key open the oldest
// waiting window.
#include "chat/chat_dlg.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"

void CMainDlg::OpenFirstPendingWindow()
{
    CBuddyPanelDlg* panel = BuddyPanel();
    if (panel == nullptr || panel->GetSafeHwnd() == nullptr || panel->m_pendingWindows.empty()) return;
    QWidget* window = panel->m_pendingWindows.front();
    // Group windows (kind 1) are not part of the program yet: they only leave the queue.
    if (panel->m_pendingKinds.front() == 0 && window != nullptr) {
        window->show();
        window->raise();
        window->activateWindow();
        if (auto* chat = dynamic_cast<CChatDlg*>(window)) {
            chat->ShowAndActivate(FALSE);
            chat->SendReadNotice();
        }
    }
    panel->DequeuePendingWindow(window, TRUE, TRUE);
}

void CMainDlg::ShowPendingChat(QWidget* chatWnd)
{
    CBuddyPanelDlg* panel = BuddyPanel();
    if (panel != nullptr && panel->GetSafeHwnd() != nullptr && panel->IsPendingWindow(chatWnd, 0))
        panel->DequeuePendingWindow(chatWnd, TRUE, TRUE);
}
