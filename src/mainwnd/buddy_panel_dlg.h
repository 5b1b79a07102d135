#pragma once
// The buddy panel. Its window is also the protocol engine's window: the sockets report to it, the
// engine's timers fire on it and the engine's state lives in its members.
#include "common/settings_records.h"
#include "net/buddy_list.h"
#include "net/node_list.h"
#include "platform/message_window.h"
#include "platform/win_types.h"

#include <QWidget>

#include <map>
#include <string>
#include <vector>

class CSettings;
class CMsgManager;
class CFileShareManager;
class CMainDlg;
class CChatDlg;
class CSendJobWnd;
class MessageHook;
struct MsgPacket;

// Engine messages routed by OnSocketMessage.
constexpr UINT WM_TRANSFER_PROGRESS = WM_USER + 0x71;
constexpr UINT WM_SEND_JOB_DONE = WM_USER + 0x7b;
constexpr UINT WM_REFRESH_BUDDIES = WM_USER + 0x8c;

// The modal wait's own timer on the engine window.
constexpr UINT_PTR kWaitTimerId = 32000;

// One packet remembered by the dispatcher, to recognise its repetition.
struct RecentPacket {
    LONG packetNumber = 0;
    DWORD address = 0;
    DWORD port = 0;
};

// The buddy views (src/mainwnd/buddy_tree_ctrl.h, src/controls/user_list_ctrl.h).
class CBuddyTreeCtrl;
class CUserListCtrl;
struct TreeItem;

class CBuddyPanelDlg : public QWidget, public MessageWindow {
public:
    explicit CBuddyPanelDlg(QWidget* parent = nullptr);
    // A panel whose engine objects (settings, manager, pool, host-list indexes) its creator supplies and
    // takes back before the panel goes; tests use it to run parts of the engine without opening the messenger
    // port.
    struct WithoutEngine {};
    explicit CBuddyPanelDlg(WithoutEngine, QWidget* parent = nullptr);
    ~CBuddyPanelDlg() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Window creation and initialisation: the engine starts here.
    int OnCreate();
    BOOL OnInitDialog();

    // The panel's views and their layout (src/mainwnd/buddy_panel_layout.cpp): the tree or the list,
    // whichever the settings show, fills the panel above the tool strip's 16 pixels.
    void CreateViews();
    void LayOutViews(int width, int height);
    // Fits the list's columns to their texts with AutoWidth, else gives them the six stored widths.
    void SizeListColumns();
    void OnTimer(UINT_PTR id);
    void OnDestroy();

    // Engine window: message routing, own identity, modal wait, recent packets.
    LRESULT OnSocketMessage(UINT message, WPARAM wParam, LPARAM lParam);
    DWORD GetOwnOptionBits();
    const char* GetOwnNickname();
    BOOL WaitWithMessages(UINT milliseconds);
    BOOL IsRecentPacket(const MsgPacket* packet);

    // Dispatcher and packet filter.
    void OnUdpPacket(LPARAM event);
    BOOL FilterPacket(const MsgPacket* packet);

    // Handlers of subsystems that come later: the dispatcher hands their commands over here.
    virtual void OnTransferProgress(WPARAM wParam);
    virtual void OnSendJobDone(LPARAM lParam);
    virtual void OnTcpEvent(WPARAM wParam, LPARAM lParam);
    virtual void OnGroupMessage(const MsgPacket* packet);
    virtual void OnVisibilityList(const MsgPacket* packet);
    virtual void OnPeerRequest(const MsgPacket* packet);
    virtual void OnRecvPictureData(const MsgPacket* packet);
    virtual void OnRecvPictureAck(const MsgPacket* packet);
    virtual void OnShareCommand(const MsgPacket* packet);
    virtual void ReplyFolderListing(const MsgPacket* packet, const char* body, int withFiles);
    virtual void OnRemoteRequest(const MsgPacket* packet);
    virtual void OnGroupInvite(const MsgPacket* packet);
    virtual void OnGroupMemberJoined(const MsgPacket* packet);
    virtual void OnGroupMemberRemoved(const MsgPacket* packet);
    virtual void OnGroupMemberLeft(const MsgPacket* packet);
    virtual void OnGroupInfo(const MsgPacket* packet);
    virtual void OnGroupListSync(const MsgPacket* packet, BOOL query);

    // Key pairs: the two RSA key sets and the protected copy of the private key in the settings
    // (defined in src/net/rsa_keys.cpp and src/net/private_key_store.cpp).
    BOOL InitRsaKeys();
    BOOL LoadKeyPairs(int flags);
    BOOL OpenKeySet(int bits, int flags);
    BOOL RestorePrivateKey(BYTE* out, DWORD* length);
    BOOL StorePrivateKey(const BYTE* blob, DWORD length);

    // User-interface services that the engine calls.
    void AddBuddyToView(BuddyRecord* buddy, BOOL announce, BOOL isNew, BOOL adjustColumns);
    void RemoveBuddyFromGroupViews(BuddyRecord* buddy);
    void UpdateBuddyInGroupViews(BuddyRecord* buddy);
    void SwitchViewStyle();
    void PostRefresh();
    // The one way the windows open a chat with a buddy: shown in front, with the engine attached.
    CChatDlg* OpenChatWith(BuddyRecord* buddy, QWidget* parent);
    // A double click on the list opens the chat with the first selected buddy.
    void OnListDblClk();
    // Recent contacts (src/mainwnd/recent_contacts.cpp): the online buddy of an identity text, and
    // its chat window opened shown, attached to the engine, read notices sent and out of the unread
    // queue. Commands 32776 + i open the i-th recent contact.
    BuddyRecord* FindBuddyByIdentity(const std::string& identity) const;
    CChatDlg* OpenRecentContactChat(BuddyRecord* buddy);
    BOOL OnRecentContactCommand(UINT id);

    // Buddy views: the tree and the list, the buddy order and where a buddy goes in each view
    // (src/mainwnd/buddy_view_order.cpp, buddy_view_position.cpp, buddy_list_refill.cpp).
    CBuddyTreeCtrl* m_tree = nullptr;  // control 1193, a child widget of the panel
    CUserListCtrl* m_list = nullptr;   // control 1000, a child widget of the panel
    int m_nListSortKey = 0;
    int m_bListSortDescending = 0;
    int m_bViewFilled = 0;  // 0 while the list or the tree is being refilled
    int CompareBuddies(BuddyRecord* a, BuddyRecord* b);
    int CompareBuddiesBy(BuddyRecord* a, BuddyRecord* b, int key, BOOL descending);
    void OnListColumnClick(int column);
    void RefillList();
    int GetListInsertIndex(BuddyRecord* buddy);
    TreeItem* GetTreeInsertAfter(BuddyRecord* buddy);
    // Putting buddies into the active view and taking them out (src/mainwnd/buddy_view_add.cpp,
    // buddy_view_switch.cpp). The views stay shut to new buddies until the engine's identity pass
    // (m_bIdentityPass) has run and rebuilt them.
    int m_bOwnIconPending = 1;  // the search bar's status icon still waits for the user's own record
    BOOL IsBuddyViewOpen() const;
    void TakeBuddyOutOfView(BuddyRecord* buddy);
    void ClearBuddyView();
    // The buddy's row in the active view shows the image numbered head icon + 1.
    void ShowBuddyHeadIcon(BuddyRecord* buddy);
    // Sends the requests for what a newly seen extended peer can tell: its personal text and pictures.
    void RequestBuddyPictures(BuddyRecord* buddy, int headPhotoFound);
    void OfferOnlineNotice(BuddyRecord* buddy, BOOL announce);
    // The active view's rows from top to bottom: "group<TAB>header text" for a tree header,
    // "buddy<TAB>dotted address<TAB>display name<TAB>image<TAB>group" for a buddy, the group being the
    // header above it in the tree and the local group in the list.
    std::vector<std::string> DescribeBuddyView();

    CMsgManager* m_pMsgManager = nullptr;
    MessageHook* m_pMessageHook = nullptr;
    CFileShareManager* m_pFileShareManager = nullptr;
    CSettings* m_pSettings = nullptr;
    CNodePool* m_pNodePool = nullptr;
    CMainDlg* m_pMainDlg = nullptr;

    std::map<std::string, std::string> m_addressMap;  // "%u" of a buddy's address -> its identity
    RecentPacket m_recentPackets[16];
    int m_nNextRecentPacket = 0;
    CNodeList m_tcpConnections;

    int m_nPort = 0;  // the messenger port in host order
    DWORD m_dwLastBroadcastTime = 0;
    int m_nListTimer = 0;
    int m_bAnswerTimer = 0;
    BOOL m_bWaiting = FALSE;

    int m_bClosing = 0;
    int m_bPresenceNotice = 0;
    int m_bIdentityPass = 0;
    int m_bClearSettings = 0;

    // Buddy add, update and remove; buddy offline and purge (src/net/buddy_add_remove.cpp,
    // src/net/buddy_offline.cpp).
    void AddOrUpdateBuddy(const HostId* host, DWORD command, const char* nickname, const char* group,
                          int extensionLevel, int headIcon, DWORD status, char* macText,
                          int headPictureLength, int personalPictureLength, const char* version);
    void DeleteBuddy(BuddyRecord* buddy);
    void DeleteBuddyByAddress(const HostId* host);
    void RemoveBuddyFromViews(BuddyRecord* buddy, BOOL notify);
    void OnRefreshBuddies(WPARAM keepBuddies);
    void DeleteAllBuddies();
    // Hand-overs to the notice popup and the plug-ins, whose own Parts show and raise them.
    virtual void AddNotice(const std::string& title, const std::string& text, BOOL clearFirst, BOOL show,
                           const std::string& link, int icon, const std::string& extra, int, int,
                           int lifetime);
    virtual void FirePluginUserEvent(int kind, const std::vector<std::string>& texts);

    // Presence: entry, exit, answers, host-list exchange and information requests (src/net/presence.cpp,
    // src/net/host_list_exchange.cpp).
    void BroadcastEntry();
    void BroadcastCommand(DWORD command);
    void BroadcastExit();
    void SendPresenceTo(const HostId* to, DWORD command);
    void SendPresenceToAddr(DWORD address, DWORD port, DWORD command);
    BOOL ScheduleAnswerEntry(AddressNode* node);
    void SendDelayedAnswers();
    void OnBrEntry(const MsgPacket* packet);
    void OnBrExit(const MsgPacket* packet);
    void OnAnsEntry(const MsgPacket* packet);
    void OnBrIsGetList(const MsgPacket* packet);
    void OnOkGetList(const MsgPacket* packet);
    void OnGetList(const MsgPacket* packet);
    void OnAnsList(const MsgPacket* packet);
    void OnSendMsg(const MsgPacket* packet);
    void OnGetInfo(const MsgPacket* packet);
    void OnGetAbsenceInfo(const MsgPacket* packet);
    void SendHostList(const MsgPacket* packet);
    void ReceiveHostList(const MsgPacket* packet);
    // Commands whose handling belongs to file shares and key exchange; handed over to those
    // subsystems when they are built.
    virtual void OnReleaseFiles(const MsgPacket* packet);
    virtual void OnGetPubKey(const MsgPacket* packet);
    virtual void OnAnsPubKey(const MsgPacket* packet);
    // Key exchange, deciphering received bodies and the running send jobs (src/net/key_exchange.cpp,
    // src/net/send_jobs.cpp).
    BOOL DecryptMessage(char* body, int room);
    void DeleteFinishedJob(CSendJobWnd* job);
    CNodeList m_sendJobs;  // CSendJobWnd objects, newest at the head

    // Received chat messages, receipts and read notices (src/net/receive_message.cpp,
    // src/net/receipts.cpp), the unread queue (src/mainwnd/pending_windows.cpp), and the hand-overs
    // to the message sound and the plug-ins, whose own Parts play and raise them. OnRecvMessage is
    // virtual so that the presence tests can record what reaches it.
    virtual int OnRecvMessage(const MsgPacket* packet);
    void OnMessageReply(const MsgPacket* packet);
    void ShowOpenedNotice(const BuddyRecord* buddy, const std::string& time);
    void QueuePendingWindow(QWidget* window, int kind);
    // Takes the window out of the unread queue (showing it when asked); once nothing waits the tray
    // stops blinking and shows the status icon again.
    void DequeuePendingWindow(QWidget* window, BOOL show, BOOL hideBox);
    BOOL IsPendingWindow(const QWidget* window, int kind) const;
    virtual void PlayNotifySound(int which);
    virtual long FirePluginBeforeRecvMsg(const char* displayName, const char* hostName, const char* groupName,
                                         const char* dottedAddress, const char* identity, const char* text,
                                         const char* fontTag, long* result);
    std::string m_strSoundFile;  // what the message sound plays; set before each shown message
    // The unread queue: hidden windows that received messages (kind 0 chat, 1 group), in arrival order.
    std::vector<QWidget*> m_pendingWindows;
    std::vector<int> m_pendingKinds;
    std::vector<int> m_pendingCounts;
    UINT_PTR m_nBlinkTimer = 0;     // kUnreadBlinkTimer while the tray blinks
    CBuddyList m_buddyList;         // name and address index
    DWORD m_dwLastRefreshTime = 0;  // local seconds of the last accepted refresh

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Takes the list's double clicks (buddy_panel_layout.cpp).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Runs the branch of one accepted packet and records it in the ring when its command says so.
    void DispatchPacket(const MsgPacket* packet);
    void RecordRecentPacket(const MsgPacket* packet);
    // Gives every buddy without an identity text one, with its memo name and group.
    void RunIdentityPass();
    // Adds a requester that is not in the host list yet, without an arrival notice.
    void AddMissingSender(const MsgPacket* packet);

    // The filter's steps.
    BOOL ApplyBlackListRule(const MsgPacket* packet);
    BOOL ApplyGroupRules(const MsgPacket* packet, const BuddyGroupRecord& group);
    std::string WorkOutSenderIdentity(const MsgPacket* packet);
    void RecordSender(const MsgPacket* packet, BOOL withVersion);
    void AnswerInvisibleEntry(const MsgPacket* packet, BOOL showSelf);
    void RemoveInvisibleSender(const MsgPacket* packet);
    void AnswerShareListing(const MsgPacket* packet, DWORD command);
    // Rewrites the test aid's host-list file shortly after a change, once for many changes.
    void DumpHostListSoon();

    bool m_bHostListDumpDue = false;

    // Helpers of the members above.
    void LightUpdateBuddy(BuddyRecord* buddy, DWORD command, int headIcon, DWORD status, char* macText,
                          int headPictureLength, int personalPictureLength);
    void AddOrUpdateSender(const MsgPacket* packet);
    void ShowOnlineCount();
    BOOL PassRecvMessageToPlugins(const MsgPacket* packet, BuddyRecord* buddy);
    int HandRecvMessageToChat(const MsgPacket* packet);
    void LogDivertedMessage(const BuddyRecord& buddy, const std::string& text, BOOL multiRecipient);
    void ShowDivertedMessageNotice(const BuddyRecord& buddy, const std::string& text, BOOL multiRecipient);
    BOOL OfferReceipt(const MsgPacket* packet, DWORD command);
    void ShowAbsenceAnswer(const MsgPacket* packet, const std::string& caption);
    void OnReadNotice(const MsgPacket* packet);

    char m_ownNickname[128] = {};
};

// The buddy panel whose window is the engine's, while one exists.
extern CBuddyPanelDlg* g_pBuddyPanel;
