// The buddy views' side of the engine's port: the refresh, the unread queue, the online count on the
// panel's folder and the notice popup.
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"

#include <QGuiApplication>

void CBuddyPanelDlg::PostRefresh()
{
    const WPARAM keepBuddies = (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) ? 1 : 0;
    PostMessage(WM_REFRESH_BUDDIES, keepBuddies, 0);
}

void CBuddyPanelDlg::ShowOnlineCaption(const char* caption)
{
    if (m_pMainDlg == nullptr || m_pMainDlg->GetSafeHwnd() == nullptr) return;
    CGfxOutBarCtrl& bar = m_pMainDlg->FolderBar();
    if (bar.GetSafeHwnd() == nullptr || bar.GetFolderCount() == 0) return;
    bar.SetFolderText(0, caption);
    bar.UpdateSoon();
}

void CBuddyPanelDlg::ShowBuddyNotice(const NoticeRequest& notice)
{
    AddNotice(notice);
}
