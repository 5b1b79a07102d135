// The windows' side of the engine's port: the buddy panel passes what the engine asks on to the
// application, the main window and its tray, and the chat windows.
#include "chat/chat_dlg.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "app/messenger_app.h"

#include <QGuiApplication>

int CBuddyPanelDlg::HeadIconCount() const
{
    const CMessengerApp* app = CMessengerApp::Current();
    return app != nullptr ? app->m_nHeadIconCount : kBuiltInHeadIcons;
}

void CBuddyPanelDlg::DropBuddyHeadIcons()
{
    if (CMessengerApp* app = CMessengerApp::Current()) app->DropHeadPhotoImages();
}

void CBuddyPanelDlg::PostRefresh()
{
    const WPARAM keepBuddies = (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) ? 1 : 0;
    PostMessage(WM_REFRESH_BUDDIES, keepBuddies, 0);
}

ChatEndpoint* CBuddyPanelDlg::OpenChatWindow(BuddyRecord* buddy, ChatShowMode show, ChatCreateMode create)
{
    CMessengerApp* app = CMessengerApp::Current();
    return app != nullptr ? app->OpenChatEndpoint(buddy, static_cast<int>(show), static_cast<int>(create))
                          : nullptr;
}

BOOL CBuddyPanelDlg::AnyChatWindow(const std::function<BOOL(ChatEndpoint&)>& visit)
{
    CMessengerApp* app = CMessengerApp::Current();
    if (app == nullptr) return FALSE;
    for (ListNode* node = app->m_chatWindows.GetTail(); node != nullptr;
         node = app->m_chatWindows.GetPrev(node))
        if (visit(*static_cast<CChatDlg*>(node))) return TRUE;
    return FALSE;
}

void CBuddyPanelDlg::QueuePendingWindow(ChatEndpoint* chat, PendingKind kind)
{
    QueuePendingWindow(dynamic_cast<QObject*>(chat), static_cast<int>(kind));
}

void CBuddyPanelDlg::DestroyChatAndGroupWindows()
{
    CMessengerApp* app = CMessengerApp::Current();
    if (app == nullptr) return;
    app->DeleteChatWindows();
    app->DeleteGroupChatWindows();
}

BOOL CBuddyPanelDlg::HasMainWindow() const
{
    const CMessengerApp* app = CMessengerApp::Current();
    return app != nullptr && app->m_pMainWnd != nullptr;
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

void CBuddyPanelDlg::ShowBuddyNotice(const BuddyNoticeRequest& notice)
{
    AddNotice(notice.title, notice.text, FALSE, TRUE, notice.link, notice.icon, "", 0, 0, notice.lifetime);
}

void CBuddyPanelDlg::WriteChatLog(HostId peer, const std::string& displayName, const std::string& groupName,
                                  const std::string& identity, ChatFont font, const std::string& text)
{
    if (CMessengerApp* app = CMessengerApp::Current())
        app->WriteChatLog(peer, displayName, groupName, identity, font, text);
}

void CBuddyPanelDlg::WriteChatLogPair(HostId peer, const std::string& displayName,
                                      const std::string& groupName, const std::string& identity,
                                      ChatFont headingFont, const std::string& heading, ChatFont textFont,
                                      const std::string& text)
{
    if (CMessengerApp* app = CMessengerApp::Current())
        app->WriteChatLogPair(peer, displayName, groupName, identity, headingFont, heading, textFont, text);
}

std::string CBuddyPanelDlg::BuildShareListing(const std::string& shares) const
{
    const CMessengerApp* app = CMessengerApp::Current();
    return app != nullptr ? app->BuildShareListing(shares) : std::string();
}
