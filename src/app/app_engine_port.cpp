/*
 * Carries the engine's requests to the shell's parts, to the buddy panel and its main window, and
 * to the group views. Most methods hand the call on to one part. The panel is fetched anew on each
 * call and may be null, so the methods that need it do nothing or give a fallback result then. The
 * real decisions lie in opening a chat and in delivering a received message, which both go through
 * the chat registry and leave it to judge whether a hidden window may pop up.
 */
#include "app/app_engine_port.h"

#include "app/app_group_views.h"
#include "app/chat_log_queue.h"
#include "app/chat_window_registry.h"
#include "app/engine_shell_access.h"
#include "app/group_window_registry.h"
#include "app/head_photo_images.h"
#include "app/remote_viewer_launch.h"
#include "app/share_windows.h"
#include "chat/chat_dlg.h"
#include "chat/unseen_chats.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "net/msg_engine.h"
#include "net/notify_sounds.h"
#include "platform/clock.h"

CAppEnginePort::CAppEnginePort(MsgEngine& engine, const EngineShellAccess& engines,
                               CAppGroupViews& groupViews, AppEnginePortParts parts)
    : m_engine(engine), m_engines(engines), m_groupViews(groupViews), m_parts(parts)
{
}

CMainDlg* CAppEnginePort::MainWindow() const
{
    // The main window is reached through the panel, so it counts as absent whenever there is no
    // panel, even if the shell's own source would still give one.
    const CBuddyPanelDlg* panel = m_engines.Panel();
    return panel != nullptr ? panel->m_pMainDlg : nullptr;
}

int CAppEnginePort::HeadIconCount() const
{
    return m_parts.headImages.Count();
}

void CAppEnginePort::DropBuddyHeadIcons()
{
    m_parts.headImages.DropPhotos();
}

namespace {

// The record a chat holds of its one peer: a window's, or an unseen sender's record's.
BuddyRecord* PeerOf(ChatEndpoint& chat)
{
    // An unseen sender's record answers for itself. A chat window answers only when it holds
    // exactly one peer: with none or several there is no single record to compare a sender with,
    // and the result is null.
    if (auto* record = dynamic_cast<UnseenChat*>(&chat)) return record->Peer();
    auto* window = dynamic_cast<CChatDlg*>(&chat);
    return window != nullptr && window->m_peers.size() == 1 ? window->m_peers.front() : nullptr;
}

}  // namespace

ChatEndpoint* CAppEnginePort::OpenChatWindow(BuddyRecord* buddy, ChatShowMode show, ChatCreateMode create)
{
    // A window found is left as it is; one to be made shown is one the network shows, like any other.
    if (show == ChatShowMode::kFindOnly && create == ChatCreateMode::kShown) {
        // Searches without creating, so the lookup itself can't bring up a window.
        ChatEndpoint* found = m_parts.chats.OpenEndpoint(buddy, show, ChatCreateMode::kNone);
        // Only a real window ends the search here. An unseen record, or nothing at all, goes on to
        // the showing path below, with the mode changed to kShow so that it passes the same bound
        // as other windows the network shows.
        if (dynamic_cast<CChatDlg*>(found) != nullptr) return found;
        show = ChatShowMode::kShow;
    }
    // Modes that neither show nor bring to front go to the registry unchanged and never meet the
    // pop-up bound.
    if (show != ChatShowMode::kShow && show != ChatShowMode::kBringToFront)
        return m_parts.chats.OpenEndpoint(buddy, show, create);
    // What the network asks to show passes the bound of windows the user did not open; else it stays
    // hidden, within the bound of those.
    CChatDlg* chat = m_parts.chats.OpenHidden(buddy);
    // The window is made hidden first and shown only if the registry agrees. A refusal still
    // returns the hidden window, so a non-null result does not mean that the user sees it. Only
    // kBringToFront passes TRUE on to the activation.
    if (chat != nullptr && m_parts.chats.PopUpUnasked(chat))
        chat->ShowAndActivate(show == ChatShowMode::kBringToFront);
    return chat;
}

BOOL CAppEnginePort::AnyChatWindow(const std::function<BOOL(ChatEndpoint&)>& visit)
{
    const CNodeList& windows = m_parts.chats.Windows();
    // Visits from the tail towards the head and stops at the first visit that returns TRUE. The
    // step to the previous window is read after the visit, so a visit that returns FALSE must
    // leave its window in the list.
    for (ListNode* node = windows.GetTail(); node != nullptr; node = windows.GetPrev(node))
        if (visit(*static_cast<CChatDlg*>(node))) return TRUE;
    return FALSE;
}

ChatDelivery CAppEnginePort::DeliverChatMessage(const ReceivedChatMessage& message)
{
    // With no packet there is nothing to show or refuse, so the message counts as taken.
    if (message.packet == nullptr) return ChatDelivery::kTaken;
    // A sender the host list refused comes under a record of its own each time: the record its chat
    // holds tells a message sent again for a missing receipt, which was shown already.
    ChatEndpoint* held = m_parts.chats.OpenEndpoint(message.sender, ChatShowMode::kFindOnly, ChatCreateMode::kNone);
    BuddyRecord* peer = held != nullptr ? PeerOf(*held) : nullptr;
    // The records are compared by address: a chat found for this sender that holds another record
    // marks the sender as one that comes under a fresh record. A chat without a single peer leaves
    // this false, and the check for a repeat is skipped.
    const bool unlisted = peer != nullptr && peer != message.sender;
    // For example, if the held record has taken number 57 and 57 arrives again, the answer is
    // kTaken and nothing is shown or sounded. Number 58 goes on to be delivered. Only the last
    // number is kept, so an older one is not recognised.
    if (unlisted && peer->lastMessageTaken && peer->lastMessageNumber == message.packet->packetNumber)
        return ChatDelivery::kTaken;
    ChatEndpoint* chat =
        m_parts.chats.OpenEndpoint(message.sender, ChatShowMode::kFindOrCreateHidden, ChatCreateMode::kNone);
    // No window, and no record for one: the unread queue had no room for this sender.
    if (chat == nullptr) return ChatDelivery::kRefused;
    // A chat that already has its engine keeps it; one just created must be attached before it
    // takes a message.
    if (!chat->IsInitialized()) chat->Attach(message.engine);
    chat->TakeReceivedMessage(message.packet);
    chat->DumpReceivedMessage();
    // Read before the message is shown, so the tip depends on whether the chat was hidden when the
    // message came.
    const BOOL showTip = message.tipWhenHidden && !chat->IsShown();
    const BOOL shown = chat->ShowRecvMessage(message.packet, message.blockSpam, showTip);
    // This must come before the number is noted below. A message the chat did not keep is refused
    // and leaves no trace, so the same number sent again is delivered and not mistaken for a
    // repeat.
    if (!chat->KeptLastMessage()) return ChatDelivery::kRefused;
    if (unlisted) {
        // Noted on the record the chat holds, not on message.sender, because the next message from
        // such a sender comes with a different record.
        peer->lastMessageNumber = message.packet->packetNumber;
        peer->lastMessageTaken = TRUE;
    }
    // A message that was kept but not shown, or that is quiet, is still taken; it only goes
    // without sound, pop-up and queueing.
    if (!shown || message.quiet) return ChatDelivery::kTaken;
    // The allowance is asked only when a sound is wanted, so silent messages use none of it. It is
    // counted by the sender's class, not by the single sender.
    if (message.playSound && m_messageSounds.Allow(m_engine.ClassOfSource(*message.sender), GetTickCount()))
        m_engine.StartNotifySound(static_cast<int>(NotifySound::kMessage));
    CBuddyPanelDlg* panel = m_engines.Panel();
    // Three outcomes: a shown chat is shown again without activation; a hidden one pops up if the
    // message asks and the registry agrees; otherwise it waits in the panel's unread queue. The
    // panel is tested last, so a pop-up is tried even without one. For automatic receiving, what
    // OpenForReceive returns is queued in place of the chat.
    if (chat->IsShown())
        chat->ShowAndActivate(FALSE);
    else if ((!message.popUp || !m_parts.chats.PopUp(*chat, *message.sender)) && panel != nullptr)
        panel->QueuePendingWindow(message.receiveAutomatically ? m_parts.chats.OpenForReceive(*chat) : chat,
                                  PendingKind::kChat);
    return ChatDelivery::kAnnounced;
}

void CAppEnginePort::DestroyChatAndGroupWindows()
{
    m_parts.chats.DeleteAll();
    m_parts.groupWindows.DeleteAll();
}

void CAppEnginePort::MarkMoved(const HostId& from, const std::string& identity, BuddyRecord* to)
{
    // Unread messages and their notices stay with the place they came from; an open chat follows.
    m_parts.chats.MoveChat(from, identity, to);
}

BOOL CAppEnginePort::HasMainWindow() const
{
    // Asks the shell directly, not through the panel, so the answer does not depend on a panel
    // being there.
    return m_parts.mainWindow() != nullptr;
}

void CAppEnginePort::WriteChatLog(HostId peer, const std::string& displayName, const std::string& groupName,
                                  const std::string& identity, ChatFont font, const std::string& text)
{
    m_parts.chatLog.Write(peer, displayName, groupName, identity, font, text);
}

void CAppEnginePort::WriteChatLogPair(HostId peer, const std::string& displayName, const std::string& groupName,
                                      const std::string& identity, ChatFont headingFont, const std::string& heading,
                                      ChatFont textFont, const std::string& text)
{
    m_parts.chatLog.WritePair(peer, displayName, groupName, identity, headingFont, heading, textFont, text);
}

void CAppEnginePort::ParseShareList(ChatEndpoint*, const PeerShareSource& source, const std::string& listing)
{
    // The listing is shown by its source alone; the chat passed in plays no part.
    m_parts.shares.ShowPeerShares(source, listing);
}

void CAppEnginePort::OnFolderListing(const PeerShareSource& source, const std::string& listing)
{
    m_parts.shares.ShowPeerFolderListing(source, listing);
}

void CAppEnginePort::AddShareReply(const std::string& listing, const std::string& peerText, DWORD address)
{
    m_parts.shares.AddPublicShareReply(listing, peerText, address);
}

void CAppEnginePort::TrayCommand(TrayOperation op, const char* tip)
{
    CMainDlg* main = MainWindow();
    if (main == nullptr) return;
    // The tip follows the main window; the icon is taken away whatever became of it.
    if (op != TrayOperation::kRemove && main->GetSafeHwnd() == nullptr) return;
    main->TrayCommand(static_cast<int>(op), nullptr, tip);
}

BOOL CAppEnginePort::IsHiddenAtEdge() const
{
    const CBuddyPanelDlg* panel = m_engines.Panel();
    // TRUE needs the panel itself to be out of view as well: while it is visible, the main
    // window's edge state is not even asked.
    return panel != nullptr && !panel->isVisible() && panel->m_pMainDlg != nullptr &&
           panel->m_pMainDlg->IsHiddenAtEdge();
}

BOOL CAppEnginePort::GetPlacementToSave(WindowPlacement* placement) const
{
    const CMainDlg* main = MainWindow();
    if (main == nullptr) return FALSE;
    const WindowRect& rect = main->m_rcLastWindow;
    const DockState& dock = main->m_dock;
    // Only the left and right edges count as docked here, because docking there changes the
    // height. A window from top 50 to bottom 650 saves height 600; docked at the left with
    // heightBeforeSideDock 450, it saves 450, so the user's own height is not lost. The width is
    // right minus left in both cases. Without a main window the placement is left untouched.
    const BOOL docked = dock.edge == kDockLeft || dock.edge == kDockRight;
    *placement = {dock.edge, rect.left, rect.top, rect.right - rect.left,
                  docked ? dock.heightBeforeSideDock : rect.bottom - rect.top};
    return TRUE;
}

BuddyViewPort& CAppEnginePort::BuddyViews()
{
    CBuddyPanelDlg* panel = m_engines.Panel();
    // Without a panel the base port's views answer, so the caller always gets a usable reference.
    return panel != nullptr ? *panel : EnginePort::BuddyViews();
}

void CAppEnginePort::RemoveBuddyFromGroupViews(BuddyRecord* buddy)
{
    // The panel is only asked to dump its list soon; the group views are told at once, and also
    // when there is no panel.
    if (CBuddyPanelDlg* panel = m_engines.Panel()) panel->DumpHostListSoon();
    m_groupViews.RemoveBuddy(buddy);
}

void CAppEnginePort::UpdateBuddyInGroupViews(BuddyRecord* buddy)
{
    if (CBuddyPanelDlg* panel = m_engines.Panel()) panel->DumpHostListSoon();
    m_groupViews.UpdateBuddy(buddy);
}

void CAppEnginePort::OpenRemoteViewer(const std::string& title, DWORD address, int port, int depth, int interval)
{
    m_parts.remoteViewer.Open(title, address, static_cast<UINT>(port), depth, static_cast<UINT>(interval));
}

void CAppEnginePort::SetRemoteControlAllowed(BOOL allowed)
{
    m_parts.remoteViewer.SetControlAllowed(allowed);
}

HWND CAppEnginePort::RemoteViewerWindow() const
{
    return m_parts.remoteViewer.Window();
}
