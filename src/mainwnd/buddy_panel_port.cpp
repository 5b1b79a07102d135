// The buddy views' side of the engine's port: the buddy panel passes what the engine asks of the main
// window, its tray and the notice popup on to them.
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"

#include <QGuiApplication>

void CBuddyPanelDlg::PostRefresh()
{
    const WPARAM keepBuddies = (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) ? 1 : 0;
    PostMessage(WM_REFRESH_BUDDIES, keepBuddies, 0);
}

void CBuddyPanelDlg::TrayCommand(TrayOperation op, const char* tip)
{
    if (m_pMainDlg == nullptr) return;
    // The tip follows the main window; the icon is taken away whatever became of it.
    if (op != TrayOperation::kRemove && m_pMainDlg->GetSafeHwnd() == nullptr) return;
    m_pMainDlg->TrayCommand(static_cast<int>(op), nullptr, tip);
}

void CBuddyPanelDlg::ShowOnlineCaption(const char* caption)
{
    if (m_pMainDlg == nullptr || m_pMainDlg->GetSafeHwnd() == nullptr) return;
    CGfxOutBarCtrl& bar = m_pMainDlg->FolderBar();
    if (bar.GetSafeHwnd() == nullptr || bar.GetFolderCount() == 0) return;
    bar.SetFolderText(0, caption);
    bar.update();
}

void CBuddyPanelDlg::BlinkTrayIcon()
{
    if (m_pMainDlg != nullptr && IsWindow(m_pMainDlg->GetSafeHwnd())) m_pMainDlg->BlinkTrayIcon(0);
}

BOOL CBuddyPanelDlg::IsHiddenAtEdge() const
{
    return !isVisible() && m_pMainDlg != nullptr && m_pMainDlg->IsHiddenAtEdge();
}

BOOL CBuddyPanelDlg::GetPlacementToSave(WindowPlacement* placement) const
{
    if (m_pMainDlg == nullptr) return FALSE;
    const WindowRect& rect = m_pMainDlg->m_rcLastWindow;
    const DockState& dock = m_pMainDlg->m_dock;
    const BOOL docked = dock.edge == kDockLeft || dock.edge == kDockRight;
    *placement = {dock.edge, rect.left, rect.top, rect.right - rect.left,
                  docked ? dock.heightBeforeSideDock : rect.bottom - rect.top};
    return TRUE;
}

void CBuddyPanelDlg::ShowBuddyNotice(const NoticeRequest& notice)
{
    AddNotice(notice);
}
