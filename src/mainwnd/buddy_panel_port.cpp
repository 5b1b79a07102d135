// The buddy views' side of the engine's port: the refresh, the unread queue, the online count on the
// panel's folder and the notice popup.
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "net/chat_endpoint.h"

#include <QGuiApplication>

void CBuddyPanelDlg::PostRefresh()
{
    const WPARAM keepBuddies = (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) ? 1 : 0;
    PostMessage(WM_REFRESH_BUDDIES, keepBuddies, 0);
}

void CBuddyPanelDlg::QueuePendingWindow(ChatEndpoint* chat, PendingKind kind)
{
    QueuePendingWindow(dynamic_cast<QObject*>(chat), static_cast<int>(kind));
}

void CBuddyPanelDlg::ShowOnlineCaption(const char* caption)
{
    if (m_pMainDlg == nullptr || m_pMainDlg->GetSafeHwnd() == nullptr) return;
    CGfxOutBarCtrl& bar = m_pMainDlg->FolderBar();
    if (bar.GetSafeHwnd() == nullptr || bar.GetFolderCount() == 0) return;
    bar.SetFolderText(0, caption);
    bar.update();
}

void CBuddyPanelDlg::ShowBuddyNotice(const BuddyNoticeRequest& notice)
{
    AddNotice(notice.title, notice.text, FALSE, TRUE, notice.link, notice.icon, "", 0, 0, notice.lifetime);
}
