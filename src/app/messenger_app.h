#pragma once
// The application object: what start-up learnt from the command line and the program's folder, and
// the state that the windows and the engine share for the whole run.
#include "chat/chat_log_writer.h"
#include "app/burst_report.h"
#include "app/drop_notice.h"
#include "app/opacity_windows.h"
#include "app/popped_chats.h"
#include "app/received_log_budget.h"
#include "chat/unseen_chats.h"
#include "common/app_paths.h"
#include "common/chat_font.h"
#include "controls/chat_hyper_link.h"
#include "controls/image_list.h"
#include "groups/group_store.h"
#include "groups/group_views_port.h"
#include "mainwnd/shell_services.h"
#include "net/buddy_record.h"
#include "net/engine_modes.h"
#include "net/node_list.h"
#include "platform/com_ptr.h"
#include "platform/win_types.h"
#include "settingsui/skin.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CSubnetIpDlg;
class CPeerSharesDlg;
class CPublicSharesDlg;
struct PeerShareSource;
class CChatLogDlg;
class CDayPlanDlg;
class CSettings;
class ChatEndpoint;
class CMainDlg;
class CChatDlg;
class CTransferMonitorDlg;
class CRemoteViewDlg;
class CSendToIpDlg;
class CGroupChatDlg;
class GroupWindowView;
struct GroupRecord;
class CBuddyList;
class CMultiChatDlg;
class AppMultiChatLinks;
class CAppEnginePort;
class CAppGroupViews;
class CBuddyPanelDlg;
class CGroupCommands;
class CMsgEngine;
class GroupTreeView;
class CTKRoot;
class EngineCompanions;
class QWidget;
class AutomationBus;

// The folder of a path with its final separator ("/opt/tovik/tovik" gives "/opt/tovik/"; a backslash
// counts as a separator too); a path without a folder gives the root "/" alone.
std::string GetFileFolderPath(const std::string& path);

// Local mode keeps its data in "<program folder>/tovik", or in the program's folder when that is named
// "tovik". Where "<program folder>/tovik" is a file (the program itself), in
// "<program folder>/tovik-data/tovik".
inline constexpr char kLocalDataRootName[] = "tovik-data";
std::string LocalDataFolder(const std::string& programFolder);

// It is also what the main window and the buddy panel ask of the application (ShellServices), which it
// hands to the panel it makes.
class CMessengerApp final : public ShellServices {
public:
    CMessengerApp();
    ~CMessengerApp();
    CMessengerApp(const CMessengerApp&) = delete;
    CMessengerApp& operator=(const CMessengerApp&) = delete;

    // The one application object of the run, null before it is made and after it went.
    static CMessengerApp* Current();
    // The plug-ins' root object, made with the application before the settings load (they fill its
    // configuration set) and kept for the whole run.
    CTKRoot* PluginRoot() const override { return m_pluginRoot.Get(); }

    // Reads the program's path and its arguments: local mode ("/local" or a tovik.ini beside the
    // program, with the data folders created), the auto-start marker "1" and the port; then publishes
    // the paths (SetAppPaths).
    void ReadCommandLine(const std::string& programPath, const std::vector<std::string>& arguments);

    // Start-up, the run of the main window and shut-down (messenger_app_run.cpp); the process's exit
    // code: -1 when another start of the program runs already.
    int Run(const std::string& programPath, const std::vector<std::string>& arguments);

    // The buddy moves to the front of the recent contacts, when the main window and the buddy panel's
    // window exist.
    void AddRecentContact(const BuddyRecord* buddy);

    // The run (messenger_app_run.cpp). MakeMessenger makes the engine, which loads the settings and
    // opens the messenger port (or ends the program), connects the shell to it, then makes the main
    // window with the buddy panel over it. StartMessenger starts the engine, now that its listeners are
    // connected, then sets up the main window. CloseMessenger stops the engine first (its exit broadcast
    // still needs the sockets, its end saves the settings with the window's place), then takes the
    // windows, the shell's part and the engine down in the reverse order of their making.
    void MakeMessenger();
    void StartMessenger();
    void CloseMessenger();
    CMainDlg* MadeMainWindow() const { return m_mainWindow.get(); }

    // The shell's part of an engine (engine_shell.cpp): its port, the group views and rules, and its
    // companions (engine_companions.h), which register themselves as its handlers. One engine at a
    // time; disconnecting takes them back and leaves the engine the quiet port.
    void ConnectEngine(CMsgEngine& engine);
    void DisconnectEngine();
    CMsgEngine* ConnectedEngine() const;
    // The buddy panel the engine is shown in (its views' side of the port, the unread queue, the
    // notices), while it exists; and that panel while its window exists.
    void SetBuddyPanel(CBuddyPanelDlg* panel);
    CBuddyPanelDlg* BuddyPanel() const { return m_pBuddyPanel; }
    CBuddyPanelDlg* LiveBuddyPanel() const;
    // The panel's notice popup routes the rooms' links to the group rules, once its window is set up.
    void GiveGroupNoticeLinks();

    // TRUE when the user belongs to at least one group room.
    BOOL HasGroupRooms() const override;
    GroupStore* Groups() override { return &m_groups; }
    // The group views and the group rules of the connected engine; null without one.
    GroupViewsPort* GroupViews() const override;
    CGroupCommands* GroupCommands() const override;
    EngineCompanions* Companions() const;
    // The group rooms the user holds, their memberships and the parked rooms of other machines.
    GroupStore m_groups;

    // Chat windows and the chat log (src/app/chat_window_registry.cpp, src/app/chat_log_queue.cpp).
    // Finds (and, as the modes say, creates and shows) the buddy's chat window; a window found only
    // (kFindOnly) is made hidden or shown by the create mode, or not at all with kNone. A sender with
    // only an unseen record gets its real window now, which takes the record over.
    CChatDlg* OpenChatWindow(BuddyRecord* buddy, ChatShowMode show,
                             ChatCreateMode create = ChatCreateMode::kNone) override;
    const CNodeList* ChatWindows() const override { return &m_chatWindows; }
    // A chat window of the registry that is being freed leaves the list and the map at once (the next
    // open for its peer makes a new one); the object goes once the event loop turns, since the window's
    // own events and timers call this. FALSE for a window the registry does not hold.
    BOOL ReleaseChatWindow(CChatDlg* chat);
    // What the engine hands messages to: the real window, else the small record of an unseen sender,
    // made for kFindOrCreateHidden (a window is made only when it is to be seen).
    ChatEndpoint* OpenChatEndpoint(BuddyRecord* buddy, ChatShowMode show, ChatCreateMode create);
    // Enters a made window into the list and the map (it leaves the map when it goes).
    void RegisterChatWindow(CChatDlg* chat);
    // The chat log. Entries are taken only while saving is on; they go to the writer, or wait in
    // m_pendingChatLog while a reader has paused writing.
    void WriteChatLog(HostId peer, const std::string& displayName, const std::string& groupName,
                      const std::string& identity, ChatFont font, const std::string& text);
    // The heading, then the text, always together in one place.
    void WriteChatLogPair(HostId peer, const std::string& displayName, const std::string& groupName,
                          const std::string& identity, ChatFont headingFont, const std::string& heading,
                          ChatFont textFont, const std::string& text);
    // Hands the waiting entries to the writer unless writing is paused.
    void FlushChatLog();
    BOOL IsChatLogBusy() const;
    // Readers of the log file pause writing while they use it; resuming hands over what waited.
    void EnableChatLogWriting(BOOL enable);
    // Pauses writing and waits, keeping events flowing, until no write is under way. FALSE when a
    // quit request ended the wait: writing stays paused and the program is ending.
    BOOL PauseChatLogWriting();
    void ResumeChatLogWriting();
    // The viewer of the whole log; asks about the settings instead when there is no log file.
    void OpenChatLogViewer() override;
    // Gives the readers of the log (histories, the viewer) their links (chat_log_viewer_launch.cpp).
    void RegisterChatLogReaders();
    // In local mode the log lies in the program's folder whatever the path says.
    void SetChatLogPath(const std::string& path);
    std::string GetChatLogPath() const;
    void SetSaveChatLog(BOOL save);
    static DWORD GetChatLogVersion();
    // At exit: writes every entry accepted so far, waiting at most boundMs for the writer, so no entry
    // is cut off in the middle; a write still going then is left to end with the process. TRUE when
    // the writer had ended.
    BOOL WaitForChatLogWriter(DWORD boundMs);
    // Deletes every chat window still open (at the end of the run).
    void DeleteChatWindows();
    // The open one-to-one chat windows (CChatDlg, linked through its ListNode base), oldest first.
    CNodeList m_chatWindows;
    std::vector<ChatLogEntry> m_pendingChatLog;  // entries waiting for the writer, in order
    // Peer key (user and host name, address and port) to its window, so a sender is matched once.
    std::unordered_map<std::string, CChatDlg*> m_chatWindowMap;
    // Senders whose window the user has not opened yet.
    UnseenChats m_unseenChats;
    // Shows the window of a received message unless the windows popped up by messages are at their
    // bound (see PoppedChats); FALSE when it stays hidden.
    BOOL PopUpChat(ChatEndpoint& chat, const BuddyRecord& sender);
    // Room among the popped windows for a sender's window; those making way for it wait unread.
    bool MakeRoomToPopUp(const BuddyRecord& sender);
    SourceClass ClassOfSender(const BuddyRecord& sender) const;
    // The same bound for a hidden window that something else than a message would show (a shake, a
    // failed automatic send): TRUE when it may show now, taken out of the unread queue; the caller shows it.
    BOOL PopUpUnasked(CChatDlg* chat);
    // An offer for the automatic receive that found no room to pop up: its real window is made hidden
    // so that the receive runs, while few such windows are waiting; else the record as it is.
    ChatEndpoint* OpenChatForReceive(ChatEndpoint& chat);
    PoppedChats m_poppedChats;

    // Group chat windows (src/app/group_window_registry.cpp). Finds the room's window; kFindOnly
    // only looks (the create mode then makes a missing one hidden or shown); otherwise a missing
    // window is made with a copy of the record, attached, titled and filled with the room's online
    // members, shown unless the mode is kHidden; an existing one is titled and shown or restored.
    CGroupChatDlg* OpenGroupChat(const GroupRecord& record, GroupShowMode show,
                                 GroupCreateMode create = GroupCreateMode::kNone);
    CGroupChatDlg* FindGroupChat(DWORD groupId) const;
    // The same for a held room by its id; null when no record has the id.
    CGroupChatDlg* OpenGroupChatById(DWORD groupId, GroupShowMode show,
                                     GroupCreateMode create = GroupCreateMode::kNone);
    // The room's members among the online hosts (extended clients with a membership) join the window.
    void AddOnlineGroupMembers(GroupWindowView& window, DWORD groupId, const CBuddyList& hosts) const;
    // A closed window leaves the list at once; the object goes with the next turn of the event loop.
    void ReleaseGroupChat(CGroupChatDlg* window);
    void ForEachGroupChat(const std::function<void(CGroupChatDlg&)>& action) override;
    const CNodeList* GroupWindows() const override { return &m_groupWindows; }
    // Deletes every group window still open (at the end of the engine, after the chat windows).
    void DeleteGroupChatWindows();
    // The open group windows (CGroupChatDlg, linked through its ListNode base), oldest first.
    CNodeList m_groupWindows;

    // The transfer monitor (src/app/transfer_monitor_launch.cpp): made for the buddy panel's
    // file-share manager on first use, then shown restored and refilled.
    void ShowTransferMonitor() override;
    std::unique_ptr<CTransferMonitorDlg> m_pTransferMonitor;

    // The multi-person window, made on first use and kept for the run: every opening gives it the
    // buddy panel again, shows it, refills its recipients with this preselection (the panel's own
    // selection when no group is named, then the room groupId, the buddy group groupName (an
    // automatic one with autoGroup) or the identity texts of recipients, each followed by "#") and
    // activates it.
    CMultiChatDlg* OpenMultiChat(DWORD groupId, const std::string& groupName, BOOL autoGroup,
                                 const std::string& recipients) override;
    CMultiChatDlg* MultiChat() const override { return m_pMultiChatDlg.get(); }
    // The multi-person window while it exists and is seen (the buddy changes reach it only then); else
    // null.
    CMultiChatDlg* VisibleMultiChat() const override;
    std::unique_ptr<CMultiChatDlg> m_pMultiChatDlg;
    std::unique_ptr<AppMultiChatLinks> m_multiChatLinks;

    // The tool windows opened by name (src/app/window_openers.cpp). The send-to-address dialog:
    // shown with the address (0 empties it) and an empty message.
    void OpenSendToIp(DWORD address) override;
    std::unique_ptr<CSendToIpDlg> m_pSendToIpDlg;
    std::unique_ptr<CDayPlanDlg> m_pDayPlanDlg;
    // Opacity by kind of window, to the windows registered under it: the main window; every chat and
    // group window; the notice popups (the buddy panel's and the reminders'); the tool windows (the
    // multi-person window, the transfer monitor, the day plan, the public shares, the settings dialog;
    // not the remote viewer, the send-to-address dialog or the subnet editor).
    void RegisterOpacityWindow(OpacityKind kind, QWidget* window) override
    {
        m_opacityWindows.Register(kind, window);
    }
    void ApplyOpacity(OpacityKind kind, int alpha) override { m_opacityWindows.ApplyAlpha(kind, alpha); }
    OpacityWindows m_opacityWindows;
    // The remote viewer of an assistance session (src/app/remote_viewer_launch.cpp): made once and
    // reused; each opening resets it, connects it to the assisted side (address network order) and
    // shows it maximised under the title. It follows the buddy panel's viewing state and tells the
    // panel when it ends. Control: the full input mask, or view only.
    void OpenRemoteViewer(const std::string& title, DWORD address, UINT port, int colourDepth, UINT interval);
    void SetRemoteControlAllowed(BOOL allow);
    HWND RemoteViewerWindow() const;
    std::unique_ptr<CRemoteViewDlg> m_pRemoteView;
    // The day plan of the schedule panel (33077).
    void OpenDayPlan() override;
    // The other-subnet window "增加其它网段好友" (33105, 33106): one at a time, filled again from the
    // settings each time it is asked for; it deletes itself when closed.
    void OpenSubnetIpEditor() override;
    QPointer<CSubnetIpDlg> m_pSubnetIpDlg;
    // Writes the default notice page in the skin's colours (src/app/web_notice_page.cpp); the page is
    // available while the last write of it succeeded.
    BOOL WriteDefaultNoticePage();
    // The page renewed (fetched, or recoloured by a skin change): the open chat and group windows
    // that show web content load it again, while it is available.
    void RefreshChatSidePages();
    BOOL m_bWebAccessPageAvailable = FALSE;
    // The fetched page was written: it is available from now on. And the page recoloured in place.
    void NoticePageWritten() override;
    void RecolorNoticePage(std::optional<COLORREF> background) override;
    QPointer<CChatLogDlg> m_pChatLogDlg;  // the one viewer of the whole log, while it exists
    // The chat links of the web notice; each new chat window takes the next one, round robin.
    ChatLinkList m_newsLinks;
    std::size_t m_nNextNewsLink = 0;
    void AddNewsLink(DWORD id, const std::string& caption, const std::string& address) override;
    // Opens a new information window ("用户资料") of the first online buddy with exactly that
    // identity text (trimmed on the right); nothing without a main window or such a buddy
    // (src/app/user_info_launch.cpp).
    void ShowUserInfo(const std::string& identity);

    // Other users' shares (src/app/share_windows.cpp). The public shares window: made once, shown in
    // front and emptied, then every buddy that is no plain IPMSG client is asked who shares without a
    // password; the panel's share button brings a visible one to the front instead.
    void OpenPublicShares();
    BOOL CanShowPublicShares() const override { return TRUE; }
    void ShowPublicShares() override;
    // A sharer's answer to that question, while the window is seen.
    void AddPublicShareReply(const std::string& listing, const std::string& sourceText, DWORD address);
    // A peer's share listing fills its visible share window (the last one made for that identity), or a
    // new one; a folder listing goes only to such a window.
    void ShowPeerShares(const PeerShareSource& source, const std::string& listing);
    void ShowPeerFolderListing(const PeerShareSource& source, const std::string& listing);
    void DeleteShareWindows();
    QPointer<CPublicSharesDlg> m_pPublicShares;
    std::vector<QPointer<CPeerSharesDlg>> m_peerShareWindows;

    // The listing of the local shares ("%d::%s" entries joined by "||") that peers read.
    std::string BuildShareListing(const std::string& shares) const;

    std::string m_strProgramFolder;  // with a trailing "/"
    CMainDlg* m_pMainWnd = nullptr;
    CSettings* m_pSettings = nullptr;  // owned by the engine, null once it freed them
    int m_bAutoStart = 0;
    int m_nCmdLinePort = 2425;
    BOOL AutoStarted() const override { return m_bAutoStart != 0; }
    void SetMainWindow(CMainDlg* window) override { m_pMainWnd = window; }
    CMainDlg* MainWindow() const override { return m_pMainWnd; }
    int m_nHeadIconCount = 91;  // the built-in images (the first 84 standard head icons), then customs
    // The head icons, 16 x 16 and 32 x 32: the built-in ones, then the custom pictures of buddies.
    // Image i + 1 shows head icon i; lists of users attach them without owning them.
    ImageList m_imageListSmall;
    ImageList m_imageListLarge;
    ComPtr<CTKRoot> m_pluginRoot;
    CSkin m_skin;  // loaded with the skin name "标准" as the application starts
    // Buddies' head photos (head_photo_images.cpp). The identity's head photo appended to both
    // head-image lists (one image per identity and photo, reused when asked again): its 32 x 32 image
    // number with the photo's id in *photoId, 0 when there is none or it cannot be read.
    int LoadHeadPhoto(const std::string& identity, DWORD* photoId) override;
    // The identity's personal picture: its id with the file in *path, 0 when there is none.
    DWORD FindHeadPicture(const std::string& identity, std::string* path) const;
    DWORD FindHeadPicture(const std::string& identity) const override { return FindHeadPicture(identity, nullptr); }
    // Cuts the lists back to the built-in images when every buddy went.
    void DropHeadPhotoImages();
    // Identity and photo id to the image number already loaded for them.
    std::unordered_map<std::string, int> m_headPhotoImages;
    int m_bLocalMode = 0;
    std::string m_strLocalDataFolder;
    int m_bCtrlEnterSends = 0;

private:
    // The automation service (com_server.cpp). A registration switch installs or removes the service's
    // activation file and answers FALSE: the program ends. Otherwise the program's classes are made
    // creatable and the object model is served on the session bus when there is one.
    BOOL InitComServer(const std::string& programPath, const std::vector<std::string>& arguments);
    // At exit, before the windows go: the clients' objects are released and the name given back.
    void ExitComServer();
    std::shared_ptr<AutomationBus> m_automationBus;  // null while the service is not offered

    void InitChatRegistry();
    CChatDlg* FindChatWindow(const BuddyRecord& buddy, const std::string& key) const;
    // What a new chat window gets: the next news link, and a request for the peer's personal text.
    void GiveNextNewsLink(CChatDlg& chat);
    void RequestPersonalText(BuddyRecord& buddy);
    // Makes the window of an unseen sender and replays its record into it.
    CChatDlg* OpenUnseenChat(UnseenChat& record, BOOL show);
    void ShowUnseenTip(const BuddyRecord& buddy, const MsgPacket& packet, const CSettings* settings);
    // Whether a received message goes to the chat log: a marked sender's always, every other's within
    // ReceivedLogBudget; a refusal is told in the burst's notice.
    bool MayLogReceived(const BuddyRecord& sender);
    // The hosts the user wrote to in this run (HostKey) and the vouched members of the user's rooms are
    // marked sources (net/source_ledger.h); the connected engine asks through m_markedByUser.
    bool IsMarkedByUser(const HostId& host) const;
    // The user wrote to the host: it is marked for the run, and the memo entries of the identity it
    // announces move to its address (net/buddy_identity.h).
    void MarkConversation(const HostId& host);
    std::unordered_set<std::uint64_t> m_userConversations;
    void TellUnlogged();

    // A record taken over by its window while one of its own calls ran; freed at the next call.
    std::unique_ptr<UnseenChat> m_retiredUnseen;
    // Ends the registry's timers and watches with the application object.
    QObject m_registryContext;
    // What the unread queue and the offers of requested shares dropped.
    DropNotice m_unseenDrops{m_registryContext, kUnseenDropTitle, UnseenDropWords,
                             [this] { return LiveBuddyPanel(); }};
    DropNotice m_offerDrops{m_registryContext, kOfferDropTitle, OfferDropWords,
                            [this] { return LiveBuddyPanel(); }};
    ReceivedLogBudget m_receivedLogBudget;
    UnloggedMessages m_unlogged;  // what the log missed since the last notice
    BurstReport m_unloggedReport{m_registryContext, kDropReportDelayMs, [this](int, int) { TellUnlogged(); }};
    static constexpr int kDropReportDelayMs = 2000;

    // The shell's part of the connected engine. The companions go first, taking the handlers back:
    // the picture receiver shows in the group views.
    struct EngineShell {
        explicit EngineShell(CMsgEngine& made);
        ~EngineShell();
        CMsgEngine& engine;
        std::unique_ptr<CAppGroupViews> groupViews;
        std::unique_ptr<CGroupCommands> groupCommands;
        std::unique_ptr<CAppEnginePort> port;
        std::unique_ptr<EngineCompanions> companions;
    };
    std::unique_ptr<EngineShell> m_engineShell;
    CBuddyPanelDlg* m_pBuddyPanel = nullptr;
    bool m_noticeLinksGiven = false;
    void TakeBackGroupNoticeLinks();
    GroupTreeView* GroupTree() const;
    // The run's engine and main window (with its buddy panel), made by MakeMessenger.
    std::unique_ptr<CMsgEngine> m_engine;
    std::unique_ptr<CMainDlg> m_mainWindow;

    // The chat windows reach the chat log, the popups and the unread queue through these.
    void RegisterChatWindowLinks();
    void RegisterGroupChatWindowLinks();
    // The plug-ins' object model (plugin_objects.cpp): the classes plug-ins create, the root object
    // and the buddy snapshots' pictures from the head-icon lists; and their end.
    void StartPluginObjects();
    void EndPluginObjects();
    void AcceptChatLogEntries(std::vector<ChatLogEntry> entries);

    std::shared_ptr<ChatLogWriterState> m_chatLog = std::make_shared<ChatLogWriterState>();
    ChatLogWriter m_chatLogWriter{m_chatLog};
};

// How long the end of the program waits for a writer run.
constexpr DWORD kChatLogExitWaitMs = 5000;

