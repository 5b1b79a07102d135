#include "app/app_engine_port.h"

#include "app/app_group_views.h"
#include "app/messenger_app.h"
#include "chat/chat_dlg.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "net/notify_sounds.h"

CAppEnginePort::CAppEnginePort(CMessengerApp& app, CAppGroupViews& groupViews)
    : m_app(app), m_groupViews(groupViews)
{
}

CMainDlg* CAppEnginePort::MainWindow() const
{
    const CBuddyPanelDlg* panel = m_app.BuddyPanel();
    return panel != nullptr ? panel->m_pMainDlg : nullptr;
}

int CAppEnginePort::HeadIconCount() const
{
    return m_app.m_nHeadIconCount;
}

void CAppEnginePort::DropBuddyHeadIcons()
{
    m_app.DropHeadPhotoImages();
}

ChatEndpoint* CAppEnginePort::OpenChatWindow(BuddyRecord* buddy, ChatShowMode show, ChatCreateMode create)
{
    if (show != ChatShowMode::kShow && show != ChatShowMode::kBringToFront)
        return m_app.OpenChatEndpoint(buddy, show, create);
    // What the network asks to show passes the bound of windows the user did not open; else it stays hidden.
    CChatDlg* chat = m_app.OpenChatWindow(buddy, ChatShowMode::kFindOnly, ChatCreateMode::kHidden);
    if (chat != nullptr && m_app.PopUpUnasked(chat))
        chat->ShowAndActivate(show == ChatShowMode::kBringToFront);
    return chat;
}

BOOL CAppEnginePort::AnyChatWindow(const std::function<BOOL(ChatEndpoint&)>& visit)
{
    for (ListNode* node = m_app.m_chatWindows.GetTail(); node != nullptr; node = m_app.m_chatWindows.GetPrev(node))
        if (visit(*static_cast<CChatDlg*>(node))) return TRUE;
    return FALSE;
}

ChatDelivery CAppEnginePort::DeliverChatMessage(const ReceivedChatMessage& message)
{
    if (message.packet == nullptr) return ChatDelivery::kTaken;
    ChatEndpoint* chat =
        m_app.OpenChatEndpoint(message.sender, ChatShowMode::kFindOrCreateHidden, ChatCreateMode::kNone);
    // No window, and no record for one: the unread queue had no room for this sender.
    if (chat == nullptr) return ChatDelivery::kRefused;
    if (!chat->IsInitialized()) chat->Attach(message.engine);
    chat->TakeReceivedMessage(message.packet);
    chat->DumpReceivedMessage();
    const BOOL showTip = message.tipWhenHidden && !chat->IsShown();
    const BOOL shown = chat->ShowRecvMessage(message.packet, message.blockSpam, showTip);
    if (!chat->KeptLastMessage()) return ChatDelivery::kRefused;
    if (!shown || message.quiet) return ChatDelivery::kTaken;
    CBuddyPanelDlg* panel = m_app.BuddyPanel();
    if (message.playSound && panel != nullptr)
        panel->PlayNotifySound(static_cast<int>(NotifySound::kMessage));
    if (chat->IsShown())
        chat->ShowAndActivate(FALSE);
    else if ((!message.popUp || !m_app.PopUpChat(*chat, *message.sender)) && panel != nullptr)
        panel->QueuePendingWindow(message.receiveAutomatically ? m_app.OpenChatForReceive(*chat) : chat,
                                  PendingKind::kChat);
    return ChatDelivery::kAnnounced;
}

void CAppEnginePort::DestroyChatAndGroupWindows()
{
    m_app.DeleteChatWindows();
    m_app.DeleteGroupChatWindows();
}

BOOL CAppEnginePort::HasMainWindow() const
{
    return m_app.m_pMainWnd != nullptr;
}

void CAppEnginePort::WriteChatLog(HostId peer, const std::string& displayName, const std::string& groupName,
                                  const std::string& identity, ChatFont font, const std::string& text)
{
    m_app.WriteChatLog(peer, displayName, groupName, identity, font, text);
}

void CAppEnginePort::WriteChatLogPair(HostId peer, const std::string& displayName, const std::string& groupName,
                                      const std::string& identity, ChatFont headingFont, const std::string& heading,
                                      ChatFont textFont, const std::string& text)
{
    m_app.WriteChatLogPair(peer, displayName, groupName, identity, headingFont, heading, textFont, text);
}

std::string CAppEnginePort::BuildShareListing(const std::string& shares) const
{
    return m_app.BuildShareListing(shares);
}

void CAppEnginePort::ParseShareList(ChatEndpoint*, const PeerShareSource& source, const std::string& listing)
{
    m_app.ShowPeerShares(source, listing);
}

void CAppEnginePort::OnFolderListing(const PeerShareSource& source, const std::string& listing)
{
    m_app.ShowPeerFolderListing(source, listing);
}

void CAppEnginePort::AddShareReply(const std::string& listing, const std::string& peerText, DWORD address)
{
    m_app.AddPublicShareReply(listing, peerText, address);
}

void CAppEnginePort::TrayCommand(TrayOperation op, const char* tip)
{
    CMainDlg* main = MainWindow();
    if (main == nullptr) return;
    // The tip follows the main window; the icon is taken away whatever became of it.
    if (op != TrayOperation::kRemove && main->GetSafeHwnd() == nullptr) return;
    main->TrayCommand(static_cast<int>(op), nullptr, tip);
}

void CAppEnginePort::BlinkTrayIcon()
{
    CMainDlg* main = MainWindow();
    if (main != nullptr && IsWindow(main->GetSafeHwnd())) main->BlinkTrayIcon(0);
}

BOOL CAppEnginePort::IsHiddenAtEdge() const
{
    const CBuddyPanelDlg* panel = m_app.BuddyPanel();
    return panel != nullptr && !panel->isVisible() && panel->m_pMainDlg != nullptr &&
           panel->m_pMainDlg->IsHiddenAtEdge();
}

BOOL CAppEnginePort::GetPlacementToSave(WindowPlacement* placement) const
{
    const CMainDlg* main = MainWindow();
    if (main == nullptr) return FALSE;
    const WindowRect& rect = main->m_rcLastWindow;
    const DockState& dock = main->m_dock;
    const BOOL docked = dock.edge == kDockLeft || dock.edge == kDockRight;
    *placement = {dock.edge, rect.left, rect.top, rect.right - rect.left,
                  docked ? dock.heightBeforeSideDock : rect.bottom - rect.top};
    return TRUE;
}

BuddyViewPort& CAppEnginePort::BuddyViews()
{
    CBuddyPanelDlg* panel = m_app.BuddyPanel();
    return panel != nullptr ? *panel : EnginePort::BuddyViews();
}

void CAppEnginePort::RemoveBuddyFromGroupViews(BuddyRecord* buddy)
{
    if (CBuddyPanelDlg* panel = m_app.BuddyPanel()) panel->DumpHostListSoon();
    m_groupViews.RemoveBuddy(buddy);
}

void CAppEnginePort::UpdateBuddyInGroupViews(BuddyRecord* buddy)
{
    if (CBuddyPanelDlg* panel = m_app.BuddyPanel()) panel->DumpHostListSoon();
    m_groupViews.UpdateBuddy(buddy);
}

void CAppEnginePort::OpenRemoteViewer(const std::string& title, DWORD address, int port, int depth, int interval)
{
    m_app.OpenRemoteViewer(title, address, static_cast<UINT>(port), depth, static_cast<UINT>(interval));
}

void CAppEnginePort::SetRemoteControlAllowed(BOOL allowed)
{
    m_app.SetRemoteControlAllowed(allowed);
}

HWND CAppEnginePort::RemoteViewerWindow() const
{
    return m_app.RemoteViewerWindow();
}
