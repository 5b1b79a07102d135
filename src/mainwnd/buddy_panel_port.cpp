// The buddy views' side of the engine's port: the refresh, the unread queue, the online count on the
// panel's folder, the notice popup and the plug-ins' events.
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/shell_services.h"
#include "net/msg_engine.h"
#include "plugins/tk_root.h"

#include <QGuiApplication>

void CBuddyPanelDlg::PostRefresh()
{
    // Asks the window system which keys are down at this moment, so Ctrl counts even when no key
    // event has reached the application.
    const WPARAM keepBuddies = (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) ? 1 : 0;
    m_engine.PostRefresh(keepBuddies != 0);
}

void CBuddyPanelDlg::ShowOnlineCaption(const char* caption)
{
    // The caption is dropped, not kept for later, while the main window, its bar or the bar's
    // first folder does not exist.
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

BOOL CBuddyPanelDlg::HasPluginMessageJudges() const
{
    const CTKRoot* root = Shell().PluginRoot();
    return root != nullptr && root->HasEventSinks() ? TRUE : FALSE;
}

long CBuddyPanelDlg::FirePluginBeforeRecvMsg(const PluginReceivedText& message, long* result)
{
    // Cleared before the root is looked up, so a caller that passes a result reads 0 when there
    // are no plug-ins to ask.
    if (result != nullptr) *result = 0;
    CTKRoot* root = Shell().PluginRoot();
    if (root == nullptr) return 0;
    return root->FireBeforeRecvMsg(message, result);
}

void CBuddyPanelDlg::FirePluginUserEvent(PluginUserEvent kind, const std::vector<std::string>& texts)
{
    CTKRoot* root = Shell().PluginRoot();
    if (root == nullptr) return;
    // A kind other than these two reaches no plug-in.
    if (kind == PluginUserEvent::kBuddyOnline) root->FireOnUserEnter(texts);
    if (kind == PluginUserEvent::kBuddyOffline) root->FireOnUserExit(texts);
}
