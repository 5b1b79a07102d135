#pragma once
// The chat windows of the run: one per peer, found through a map by the peer's names, address and
// port. A sender the user has not seen yet gets only a small record (UnseenChat); its window is made
// when it is to be seen, and the record is replayed into it. The windows that messages pop up are
// bounded (PoppedChats), so are the windows the network makes hidden (HiddenChats), and so is what
// received messages put into the chat log (ReceivedLogBudget).
#include "app/burst_report.h"
#include "app/drop_notice.h"
#include "app/hidden_chats.h"
#include "app/popped_chats.h"
#include "app/received_log_budget.h"
#include "chat/unseen_chats.h"
#include "controls/chat_hyper_link.h"
#include "net/engine_modes.h"
#include "net/node_list.h"

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

class CChatDlg;
class CMainDlg;
class ChatEndpoint;
class ChatLogQueue;
class EngineShellAccess;
class HeadImageSet;
class OpacityWindows;

class ChatWindowRegistry {
public:
    // The main window is read when a window pops up or opens.
    ChatWindowRegistry(const EngineShellAccess& engines, const ChatLogQueue& chatLog,
                       const HeadImageSet& headImages, OpacityWindows& opacity,
                       std::function<CMainDlg*()> mainWindow);
    ~ChatWindowRegistry();
    ChatWindowRegistry(const ChatWindowRegistry&) = delete;
    ChatWindowRegistry& operator=(const ChatWindowRegistry&) = delete;

    // Finds (and, as the modes say, creates and shows) the buddy's chat window; a window found only
    // (kFindOnly) is made hidden or shown by the create mode, or not at all with kNone. A sender with
    // only an unseen record gets its real window now, which takes the record over.
    CChatDlg* Open(BuddyRecord* buddy, ChatShowMode show, ChatCreateMode create = ChatCreateMode::kNone);
    // What the engine hands messages to: the real window, else the small record of an unseen sender,
    // made for kFindOrCreateHidden (a window is made only when it is to be seen). A window the network
    // has made hidden (kFindOnly with kHidden) passes the bound of HiddenChats, else none is made.
    ChatEndpoint* OpenEndpoint(BuddyRecord* buddy, ChatShowMode show, ChatCreateMode create);
    // The sender's window, found, or made hidden for the network within the bound of HiddenChats
    // (null when it has no room).
    CChatDlg* OpenHidden(BuddyRecord* buddy);
    // Enters a made window into the list and the map (it leaves the map when it goes).
    void Register(CChatDlg* chat);
    // A window of the registry that is being freed leaves the list and the map at once (the next open for
    // its peer makes a new one); the object goes once the event loop turns, since the window's own events
    // and timers call this. FALSE for a window the registry does not hold.
    BOOL Release(CChatDlg* chat);
    // Deletes every chat window still open (at the end of the run).
    void DeleteAll();
    // The open one-to-one chat windows (CChatDlg, linked through its ListNode base), oldest first.
    const CNodeList& Windows() const { return m_windows; }
    std::size_t MappedCount() const { return m_windowMap.size(); }
    // Senders whose window the user has not opened yet.
    UnseenChats& Unseen() { return m_unseen; }

    // Shows the window of a received message unless the windows popped up by messages are at their
    // bound (see PoppedChats); FALSE when it stays hidden.
    BOOL PopUp(ChatEndpoint& chat, const BuddyRecord& sender);
    // The same bound for a hidden window that something else than a message would show (a shake, a
    // failed automatic send): TRUE when it may show now, taken out of the unread queue; the caller shows it.
    BOOL PopUpUnasked(CChatDlg* chat);
    // An offer for the automatic receive that found no room to pop up: its real window is made hidden
    // so that the receive runs, while few such windows are waiting; else the record as it is.
    ChatEndpoint* OpenForReceive(ChatEndpoint& chat);
    // Whether a received message goes to the chat log: within ReceivedLogBudget by the sender's class;
    // a refusal is told in the burst's notice.
    bool MayLogReceived(const BuddyRecord& sender, std::size_t bytes);
    // The user moved identity's mark from where it held to the host of to: the chat the user has open
    // with the buddy there becomes the chat with to and says so in a line; unread messages stay with
    // the place they came from. Nothing moves when the user talks with to already.
    void MoveChat(const HostId& from, const std::string& identity, BuddyRecord* to);

    // The chat links of the web notice; each new chat window takes the next one, round robin.
    void AddNewsLink(DWORD id, const std::string& caption, const std::string& address);

private:
    SourceClass ClassOfSender(const BuddyRecord& sender) const;
    const CSettings* EngineSettings() const;
    CChatDlg* Find(const BuddyRecord& buddy, const std::string& key) const;
    // Room among the popped windows for a sender's window; those making way for it wait unread, as
    // hidden windows. showing: the sender's window about to be shown, if made, which never gives way.
    bool MakeRoomToPopUp(const BuddyRecord& sender, const QWidget* showing);
    // Room among the hidden windows for one of the sender's: those giving way are closed, but for the
    // window about to be shown.
    HiddenChats::Room MakeRoomToHide(const BuddyRecord& sender, const QWidget* showing = nullptr);
    // A hidden window the network made gives way: it leaves the unread queue and goes.
    void CloseHidden(CChatDlg& chat);
    // What a new chat window gets: the next news link, and a request for the peer's personal text.
    void GiveNextNewsLink(CChatDlg& chat);
    void RequestPersonalText(BuddyRecord& buddy);
    // Makes the window of an unseen sender and replays its record into it.
    CChatDlg* OpenUnseen(UnseenChat& record, BOOL show);
    void ShowUnseenTip(const BuddyRecord& buddy, const MsgPacket& packet, const CSettings* settings);
    void TellUnlogged();

    const EngineShellAccess& m_engines;
    const ChatLogQueue& m_chatLog;
    const HeadImageSet& m_headImages;
    OpacityWindows& m_opacity;
    std::function<CMainDlg*()> m_mainWindow;
    CNodeList m_windows;
    // Peer key (user and host name, address and port) to its window, so a sender is matched once.
    std::unordered_map<std::string, CChatDlg*> m_windowMap;
    UnseenChats m_unseen;
    PoppedChats m_popped;
    // A record taken over by its window while one of its own calls ran; freed at the next call.
    std::unique_ptr<UnseenChat> m_retiredUnseen;
    ChatLinkList m_newsLinks;
    std::size_t m_nextNewsLink = 0;
    // Ends the registry's timers and watches with it.
    QObject m_context;
    static constexpr int kDropReportDelayMs = 2000;
    // What the unread queue dropped, and the hidden windows.
    DropNotice m_unseenDrops;
    HiddenChats m_hidden;
    DropNotice m_hiddenDrops;
    ReceivedLogBudget m_receivedLogBudget;
    UnloggedMessages m_unlogged;  // what the log missed since the last notice
    BurstReport m_unloggedReport{m_context, kDropReportDelayMs, [this](int, int) { TellUnlogged(); }};
};
