#pragma once
// The one-to-one chat window: a message view above an input box, tool buttons between them, feature
// buttons along the top, a button row along the bottom and a side panel with the peer's data and the
// file lists. It is also what the protocol engine reaches a conversation through: the engine links, the
// delivery of the message being sent (with its resend timer) and the received-message slot.
#include "chat/chat_dlg_ids.h"
#include "chat/chat_picture_jobs.h"
#include "chat/feature_requests.h"
#include "chat/doodle_input_area.h"
#include "chat/msg_rich_edit.h"
#include "chat/plugin_button_menu.h"
#include "chat/quick_reply_menu.h"
#include "chat/round_progress_ctrl.h"
#include "chat/side_notice_page.h"
#include "common/chat_font.h"
#include "common/settings_records.h"
#include "controls/chat_hyper_link.h"
#include "controls/command_table.h"
#include "controls/dropped_files.h"
#include "controls/gradient_button.h"
#include "controls/hover_button.h"
#include "controls/skinned_list.h"
#include "controls/splitter_bar.h"
#include "media/face_picker_dlg.h"
#include "media/gif_picture_ctrl.h"
#include "net/chat_endpoint.h"
#include "net/message_send_passes.h"
#include "net/node_list.h"
#include "net/packet.h"
#include "platform/message_window.h"
#include "platform/win_types.h"

#include <QFont>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QMenu;
class CBuddyList;
class CChatFilePanel;
class QPainter;
class CFileShareManager;
class MessageHook;

// Timers of the chat window.
constexpr UINT_PTR kMessageResendTimer = 0x102;
constexpr UINT_PTR kReadConfirmTimer = 0x108;
constexpr UINT_PTR kShareListTimer = 0x114;
constexpr UINT_PTR kSharePasswordTimer = 0x115;
constexpr UINT_PTR kPeerTypingTimer = 0x125;
constexpr UINT_PTR kTitleRestoreTimer = 0x126;
constexpr UINT_PTR kTypingIdleTimer = 0x118;
constexpr UINT_PTR kPictureResendTimer = 0x120;
constexpr UINT_PTR kRemoteProgressTimer = 0x112;
constexpr UINT kRemoteProgressPeriod = 1000;

// The window told when a hidden chat's read confirmation arrives; the main window registers itself.
void SetChatConfirmationWindow(HWND window);
// Posts a menu command to that window (the main window), as the chat window's buttons for the
// program's tool windows do.
void PostChatConfirmationCommand(UINT id);
// The multi-person window's input box, where the pictures of a message it hands over are found.
void SetMultiChatPictureBox(const CMsgRichEdit* box);
const CMsgRichEdit* MultiChatPictureBox();

// The application's list of open chat windows links each window through its ListNode base.
class CChatDlg : public QWidget,
                 public MessageWindow,
                 public ListNode,
                 public MessageSendPasses,
                 public ChatEndpoint,
                 public FeatureRequestWindow {
public:
    explicit CChatDlg(QWidget* parent = nullptr);
    ~CChatDlg() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR id);
    // A button of the window or the input box's Send: WM_COMMAND with the control id. FALSE when the
    // window has no command of that id.
    BOOL OnCommand(UINT id);
    // The window's commands and the states their menu items show (chat_dlg_commands.cpp). Before a
    // popup of the window shows, every item takes its state from the table (an item without a
    // command is disabled), then the popup gets the window's menu look.
    CommandTable m_commands;
    void RegisterCommands();
    // The send-options menu of button 1052 and its commands (chat_dlg_send_options.cpp).
    void RegisterSendOptionCommands();
    // The picture-file and emoticon buttons (chat_dlg_pictures.cpp).
    void RegisterPictureCommands();
    void OnFacePicker();
    void ShowSendOptions();
    // The history buttons (chat_dlg_history.cpp): this peer's past messages in the view, chosen in
    // the filter dialog, and the viewer of the whole log.
    void RegisterHistoryCommands();
    void OnChatHistory();
    void OnAllChatHistory();
    // Opens the multi-person window with the latest received message and its received files.
    void ForwardLastMessage();
    void OnInitMenuPopup(QMenu* popup, UINT index, BOOL sysMenu);

    // Runs once per creation of the window handle (WM_CREATE): fonts, colours, images and the first
    // placement inside the work area. The settings may be absent; what reads them is skipped then.
    BOOL OnInitDialog();
    // Places every control for the client size, the side-panel state and the input-area height.
    virtual void RecalcLayout(BOOL placeDoodleButtons);
    // Places the side panel's controls for its current layout and repaints the panel.
    void LayoutSidePanel();
    // The side-panel button: hides the panel (the window gets narrower by it) or shows it again.
    void OnToggleSidePanel();
    // The user's own display name for header lines: the nickname (or login name), with the absence
    // text in brackets while absent. Shared by all windows; valid until the next call.
    const char* FormatOwnName();

    // Peer data changes: a record of this window's peer updates the window's copy (only what changed,
    // or everything) and the panel is redrawn.
    void UpdatePeerRecord(const BuddyRecord* record);
    // The user moved the peer's mark to the host of record: the window speaks with that host from now on.
    void MovePeer(BuddyRecord* record);
    void RefreshPeerRecord(const BuddyRecord* record) override;
    void RedrawPeerInfo(int ignored = 0);
    // The skin's colours changed: the input splitter and the doodle tool strip take them, and the
    // window repaints.
    void OnSkinColorChanged();
    // Places the peer's title line in the rectangle (an empty one leaves it where it is).
    void UpdateTitleLink(RECT rc);
    // The peer template with the peer's data in its placeholders; empty without a peer.
    std::string FillPeerTemplate(const std::string& templateText) const;
    // The send-progress strip under the "发送文件" title: 100 clears it, -1 adds a busy dot, else a bar.
    void DrawSendProgress(int percent) override;

    // Engine links: the engine's objects; takes a new packet number.
    void Attach(const ChatEngineContext& engine) override;
    // TRUE once attached with a file-share manager.
    BOOL IsInitialized() const override;
    // The peer shown by the window; the window holds a reference on it.
    void AddPeer(BuddyRecord* buddy);
    DWORD PeerAddress() const override;

    // Sending: sets the recipients up for the text, makes the first pass and starts the resend timer.
    // Uses the window's current packet number, which the caller takes beforehand. FALSE when it refused.
    // extraOptions are added to the command word (an automatic answer marks itself with them).
    BOOL SendChatMessage(const std::string& text, int fileCount, BOOL toSeveral, BOOL withPictures,
                         BOOL autoOffer, DWORD extraOptions = 0);
    // The files a peer asked for of the user's shares, offered as an automatic message of this window.
    void OfferRequestedFiles(const RequestedShareOffer& request) override;

    // Receiving: keeps a copy of the packet and deciphers it (the delivery of a received message calls
    // this).
    void TakeReceivedMessage(const MsgPacket* packet) override;
    void DumpReceivedMessage() const override;
    // Deciphers the body of the received-message slot in place and keeps its cipher mode.
    BOOL DecryptReceived();

    // TRUE when the read confirmation is the one this window waits for.
    BOOL OnDeliveryConfirmed(const MsgPacket* packet, DWORD packetNo) override;

    // Read notices: a shown sealed message is remembered until the user interacts with the window,
    // which sends one read notice per remembered message to the peer.
    void RememberSealedMessage(const MsgPacket& packet);
    void SendReadNotice();

    // Display hand-overs. A received message goes through the intake (rules, log, read-notice record)
    // and is shown when it lets it through; a message taken in before the window existed is only shown.
    BOOL ShowRecvMessage(const MsgPacket* packet, BOOL blockSpam, BOOL showTip) override;
    void ShowTakenMessage(const MsgPacket& received, const struct TakenMessage& taken);
    // A system line in the view, queued for the chat log with log.
    void ShowNoticeLine(const std::string& text, COLORREF colour, BOOL log);
    BOOL ShowAndActivate(BOOL force) override;
    // Freeing a closed window (chat_dlg_release.cpp): with "CloseDialogDeleteRes" on, a hidden window
    // with no files to receive, nothing unsent, no place in the unread queue and no unfinished share
    // with its peer leaves the application's registry and is destroyed; the object goes with the next
    // turn of the event loop. TRUE when it went.
    BOOL ReleaseIfIdle();
    BOOL IsSendingFinished();
    BOOL HasUnfinishedShare() const;
    void AddNoticeLine(const std::string& text, BOOL show, COLORREF colour) override;
    BOOL IsShown() const override;
    MessageSendPasses& SendPasses() override;
    HWND EndpointWindow() const override { return GetSafeHwnd(); }
    void SetShareRequest(DWORD request) override;
    DWORD ShareRequest() const override;
    void SetSharePassword(const std::string& scrambled) override;
    std::string SharePassword() const override;
    void StartSharePasswordResend(UINT period) override;
    // Rebuilds the send-file panel from the list of files to send; with autoSend the settings may have
    // them offered at once.
    virtual void FillSendFileList(BOOL autoSend);

    // Files to send: what the next message offers, each full path listed once.
    std::vector<DroppedFile> m_sendFiles;
    // Appends the files whose full paths are not listed yet; returns how many were appended.
    int QueueSendFiles(const std::vector<DroppedFile>& files);

    // Engine links.
    const CBuddyList* m_pBuddyList = nullptr;
    RemoteSessions* m_pRemote = nullptr;
    std::function<SourceClass(const HostId&)> m_classOfSource;  // of the engine attached
    MessageHook* m_pMessageHook = nullptr;
    CFileShareManager* m_pFileShareManager = nullptr;
    std::vector<BuddyRecord*> m_peers;  // a one-to-one chat holds one

    // The received message: the kept copy, when it came, its cipher mode (0 when none) and whether
    // its body is readable (otherwise it holds the decipher error).
    MsgPacket m_recvPacket;
    std::int64_t m_recvTime = 0;
    DWORD m_dwCryptMode = 0;
    BOOL m_bRecvReadable = TRUE;

    // The sealed messages shown and not yet reported read: packet numbers and command words, in pairs.
    std::vector<DWORD> m_sealedPacketNos;
    std::vector<DWORD> m_sealedCommands;

    // The resend passes of the message being sent.
    int m_nResendCount = 0;

    // The read-confirmation wait: the awaited packet number and the timer slot (0x108 while it runs).
    DWORD m_dwReadCheckPacketNo = 0;
    UINT_PTR m_nReadCheckTimer = 0;

    // What the engine's request handlers keep in the window.
    DWORD m_dwShareRequest = 0;     // 0x90 or 0x92 while the listing or a password waits for its answer
    char m_sharePassword[50] = {};  // the scrambled share password
    int m_nSharePasswordResends = 0;
    int m_nShareListResends = 0;
    int m_nTypingState = 0;         // 0 none, 1 after 0x79, 2 after 0x79 with kOptionDrawing

    // ---- The window's controls (dialog 141); each control's object name is its id. ----
    CMsgRichEdit m_viewMsg;             // 1151, the message view (read-only)
    CMsgRichEdit m_editInput;           // 1152, the input box
    CSplitterBar m_splitterInput;       // between the view and the input box
    CSplitterBar m_splitterSide;        // before the side panel
    CGradientButton m_btnSend;          // 1024 "发送(&S)"
    CGradientButton m_btnClose;         // 1035 "关闭(&C)"
    CGradientButton m_btnSendOptions;   // 1052 "↓"
    CGradientButton m_btnChatLog;       // 1082 "对话记录"
    CGradientButton m_btnAllLogs;       // 1083 "全部记录"
    CGradientButton m_btnShake;         // 1084 "闪屏振动"
    CGradientButton m_btnPlugin;        // 1186 "插件"
    PluginButtonMenu m_pluginMenu{m_btnPlugin, kChatPlugin, TK_MenuChatPlugins, kChatDownloadPlugins};
    CHoverButton m_btnRemoteAssist;     // 1029 "远程协助"
    CHoverButton m_btnRequestControl;   // 1030 "申请控制", disabled at start
    CHoverButton m_btnVoice;            // 1032 "语音对话"
    CHoverButton m_btnShareFiles;       // 1031 "共享文件"
    CHoverButton m_btnFont;             // 1026 "字体"
    CHoverButton m_btnFaces;            // 1025 "表情"
    std::unique_ptr<CFacePickerDlg> m_pFacePicker;  // made at the first use of the button
    CHoverButton m_btnCapture;          // 1027 "截图"
    CGradientButton m_btnCaptureOptions;  // 1033 "↓"
    CHoverButton m_btnSendPicture;      // 1028 "发送图片"
    CHoverButton m_btnDoodleMode;       // 1051 "随手涂鸦"
    CHoverButton m_btnSidePanel;        // 1053, shows or hides the side panel
    CChatHyperLink m_linkTitle;         // 1245, the peer's title line
    CChatHyperLink m_linkSide;          // 1274, the side link row
    CSideNoticePage m_sideWebPage;      // 1150, the notice page at the top right
    // The file panel of the side panel.
    CSkinListCtrl m_listRecv;           // 1034, files to receive
    CSkinListCtrl m_listReceived;       // 1050, received files
    CSkinListCtrl m_listSend;           // 1036, files to send (check boxes)
    CRoundProgressCtrl m_progress;      // 1041, the transfer progress label
    CGifPictureCtrl m_pictureCtrl;      // 1224, the peer's personal picture
    std::string m_strPeerPictureShown;  // the file the picture control shows, "" while hidden
    QRect m_rcPictureShown;             // where it was placed
    CGradientButton m_btnStopTransfer;  // 1040 "中断传送"
    CGradientButton m_btnReceiveAll;    // 1038 "全部接收"
    CGradientButton m_btnRejectAll;     // 1039 "全部拒收"
    CGradientButton m_btnReceive;       // 1042 "接收"
    CGradientButton m_btnRecvCancel;    // 1043 "取消"
    CGradientButton m_btnRecvFolder;    // 1044 "目录"
    CGradientButton m_btnRecvOpen;      // 1045 "打开"
    CGradientButton m_btnRecvClose;     // 1046 "关闭"
    CGradientButton m_btnMonitor;       // 1049 "监视"
    CGradientButton m_btnAddFolder;     // 1048 "目录"
    CGradientButton m_btnAddFile;       // 1047 "文件"
    CGradientButton m_btnSendCancel;    // 1037 "取消"

    // ---- Window state ----
    ChatFont m_chatFont = DefaultChatFont();    // the font the user writes with
    ChatFont m_noticeFont = DefaultChatFont();  // header and notice lines
    QFont m_windowFont;                         // the dialog's, the view's and the tool buttons' font
    int m_nInputHeight = 0;        // S: the input area below the splitter (120 after initialisation)
    int m_nSidePanelWidth = 0;     // P while the side panel is shown (168 after initialisation)
    BOOL m_bSidePanelShown = TRUE;
    int m_nSavedWindowWidth = 0;   // restored when the side panel opens again
    BOOL m_bFilesListed = FALSE;   // the receive lists hold entries
    BOOL m_bDoodleMode = FALSE;
    int m_nAlpha = 255;            // the window's opacity
    // Keeps and applies the window's opacity (0 invisible to 255 opaque).
    void SetOpacity(int alpha);
    // The side link row: no row while its text is empty.
    std::string m_strSideLinkText;
    std::string m_strSideLinkUrl;
    DWORD m_dwSideLinkId = 0;
    int m_nSideLinkHeight = 20;
    // Areas recorded by painting.
    RECT m_rcTitleText = {};
    RECT m_rcTitleBand = {};
    RECT m_rcPeerInfo = {};
    RECT m_rcPictureBand = {};
    RECT m_rcPicture = {};
    RECT m_rcSendStrip = {};
    RECT m_rcSendHint = {};          // the "发送文件" title, where the send-file hint shows
    std::string m_strPeerInfoTip;    // the peer information as a tooltip over m_rcPeerInfo
    int m_nSendProgress = 100;       // the send-progress strip: 100 clear, -1 busy dots, else a bar
    static int s_nSendDots;          // busy dots drawn minus one, shared by all windows
    RECT m_rcRemoteDots = {};        // the progress dots of an assistance session being given
    BOOL m_bRemoteProgress = FALSE;
    static int s_nRemoteDots;        // assistance dots drawn minus one, shared by all windows
    BOOL m_bPictureExpanded = TRUE;
    std::string m_strFileNotice;  // the line that told of the files last sent or offered
    std::int64_t m_tLastShakeSent = 0;

    // ---- File panel (src/chat/chat_file_panel.h): drives the side panel's file lists and buttons,
    // receives offered files and takes files dropped on the window. Made by OnInitDialog. ----
    std::unique_ptr<CChatFilePanel> m_filePanel;
    void CreateFilePanel();
    // A received message's offered files join the receive list; FALSE when it offered none or was refused.
    BOOL TakeFileOffer(const MsgPacket& packet);
    void OnOfferWithdrawn(const HostId& sender, DWORD packetNo) override;
    // The notice popup "自动接收文件通知" as the automatic receive of an offer starts.
    void ShowAutoReceiveNotice();
    // The send list's ticked files, which go out with the next message; and dropping them once sent.
    std::vector<DroppedFile> CheckedSendFiles() const;
    void ForgetSentFiles();
    // ---- End of the file panel. ----

    // ---- Message flow (sending, receiving, typing, read notices, shake): members added below. ----
    // Where the pictures of a shown text's tags come from (chat_dlg_insert.cpp).
    enum PictureSource { kPicturesFromInput = 0, kPicturesReceived = 1, kPicturesFromMultiChat = 2,
                         kPicturesFromHistory = 3 };
    // The view's line inserter: the text in the font, its faces and pictures shown, and, with log, the
    // line queued for the chat log when the window has one peer.
    void InsertTextInFont(const ChatFont& font, const std::string& text, BOOL log, int source);
    // A received body line in the font of its trailer (the notice font without one), trailer cut off.
    void InsertBodyWithTrailer(const std::string& text, BOOL log, int source);
    void InsertTaggedBody(const ChatFont* font, const std::string& text, BOOL log, int source);
    // A received picture that has come whole takes the place of its placeholders in the view.
    void ReplacePicturePlaceholderFile(const std::string& path, DWORD pictureId) override;
    void ShowPictureLost(DWORD pictureId) override;

    // Sending (chat_dlg_send.cpp): the Send button, Return in the input box. With nothing to send it
    // opens the quick-reply menu.
    void OnSend();
    QuickReplyMenu m_quickReplies;
    // Typing notices (chat_dlg_typing.cpp). The input box's and the doodle board's changes, and the
    // peer's notices as the engine hands them over.
    enum TypingActivity { kNotTyping = 0, kTyping = 1, kDrawing = 2 };
    void OnInputChange();
    void OnDoodleActivity();
    void ShowPeerTyping(const BuddyRecord* sender, BOOL drawing) override;
    void ShowPeerStoppedTyping(const BuddyRecord* sender) override;
    int TypingAnnouncement() const override;
    // The shake (chat_dlg_shake.cpp): button 1084, and the peer's shake or answer.
    void OnShake();
    void OnShakeReceived(BOOL withNotice) override;
    void ShowShakeNotice();
    // Plays the shake sound of the settings (the settings must be there).
    void StartShakeSound();
    BOOL IsShaking() const;

    std::string m_strLastRecvText;              // the trimmed body of the latest received message
    struct FileShareRecord* m_pCurrentShare = nullptr;  // the offer of the message being sent

    // ---- From the multi-person window (chat_dlg_multi_send.cpp, chat_dlg_picture_send.cpp). ----
    // A message for one or two recipients, shown, logged and sent as if typed here; its files are
    // offered with it. toTwo marks a message to two users; withPictures lengthens the resend period.
    // FALSE when the send was refused (nothing went out).
    BOOL SendFromMultiChat(const std::string& text, const std::string& fontTrailer,
                           const std::vector<DroppedFile>& files, BOOL toTwo, BOOL withPictures);
    // While the buddy lists are rebuilt the window sends nothing; the user is told to try again.
    bool RefusedWhileListsChange() const;
    // One picture of a sent message to the peer, in chunks resent until acknowledged.
    void SendPicture(DWORD pictureId, CMsgRichEdit* source);
    void OnPictureChunkAck(DWORD pictureId, int chunkNo) override;
    void OnPictureResendTick();
    ChatPictureJobs m_pictureJobs;

    // ---- Feature requests (chat_dlg_features.cpp): the buttons 远程协助, 申请控制 and 语音对话 with
    // the captions the engine sets, and their resend timers; 共享文件 asks for the peer's shares
    // (chat_dlg_shares.cpp). ----
    ChatFeatureRequests m_features{*this};
    FeatureRequestContext FeatureContext() const;
    void RegisterFeatureCommands();
    void SetRequestButton(RequestButton button, const std::string& caption, BOOL enabled) override;
    // While an assistance session runs, a row of dots grows by one every second (timer 0x112).
    void ShowRemoteProgress(BOOL on) override;
    void DrawRemoteProgress();
    void FeatureNotice(const std::string& text) override;
    std::string FeatureButtonCaption(RequestButton button) const override;
    void SetFeatureButton(RequestButton button, const std::string& caption, BOOL enabled) override;
    void StartFeatureTimer(UINT_PTR timer, UINT periodMs) override;
    void StopFeatureTimer(UINT_PTR timer) override;
    void OfferProgram(const std::string& text) override;
    HWND FeatureOwner() const override { return GetSafeHwnd(); }
    const CHoverButton* RequestButtonOf(RequestButton button) const;
    // Closing while the assistance the window asked for or its voice call runs: the user confirms that
    // it ends. FALSE keeps the window.
    BOOL ConfirmCloseDuringSession();
    // ---- The notice page beside the conversation (chat_dlg_web.cpp). ----
    // Its band right of the feature buttons; it shows only with the side panel.
    void PlaceSideWebPage();
    void OnSideWebPageTimer();
    // ---- Doodle mode and the screen capture (chat_dlg_doodle.cpp). ----
    DoodleInputArea m_doodle;
    void CreateDoodleArea();
    void RegisterDoodleCommands();
    // Button 1051: the input area becomes the board (70 pixels higher) and back.
    void OnDoodleMode();
    // Button 1027 and the capture hot key.
    void OnCapture();
    // The board's and the tool strip's messages; FALSE for other messages.
    BOOL OnDoodleMessage(UINT message, WPARAM wParam);

private:
    // Input changes send typing notices; the user's first touch of the window sends the read notices.
    void ConnectMessageFlow();
    struct ChatConversation Conversation() const;
    // The engine's objects the window was attached with.
    ChatEngineContext EngineContext() const;
    void AskToSendProgram();
    void SendLatestVersion(const std::string& text) override;
    void EchoOwnMessage(const std::string& text);
    void OnMessageResendTick();
    // After the last resend went unanswered: the window the failure shows in, if any.
    void ShowFailedSend();
    void AnnounceActivity(int activity);
    void OnTypingIdle();
    void OnPeerTypingWatch();
    void OnTitleRestore();
    void OnSharePasswordResendTick();
    // Button 1031 "共享文件": asks the peer for its shares (a plain client is offered the program).
    void OnShareRequest();
    void OnShareListResendTick();
    // One tick of a share request's resends: while the request waits, the command goes again until
    // the resends are used up; then the request ends with the failure notice.
    void ResendShareRequest(UINT_PTR timer, int& resends, DWORD command, const char* body, const char* failure);
    void StartShakeMotion();
    void MoveShakeStep();
    class QTimer* m_pShakeTimer = nullptr;
    int m_nShakeMoves = 0;
    QRect m_rcShakeHome;

public:

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // The peer's personal picture file when the peer announced one and its copy is here, else "".
    std::string PeerPicturePath() const;
    // The picture control at m_rcPicture with that file, or emptied and hidden ("" or nothing announced).
    void ShowPeerPicture(const std::string& path);
    void HidePeerPicture();
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The control of an id (the splitters by their places in the layout); null when there is none.
    QWidget* Control(UINT id) const;
    void CreateControls();
    void RebuildTooltips();
    // Painting of the side panel: its section titles and lines (whose y values go to separators), the
    // peer's data above the limit, and the send-progress strip.
    void PaintSidePanel(QPainter& dc, const CSettings& settings, int M, int P, int Y, double H,
                        std::vector<int>& separators);
    void PaintPeerInfo(QPainter& dc, const CSettings& settings, int M, int P, int Y, double H, int limit,
                       bool infoAndSend);
    void PaintSendStrip(QPainter& dc);
    // Dots 0 to lastDot in a row along the strip's bottom, each in its own colour.
    static void PaintDots(QPainter& dc, const QRect& strip, int lastDot);
    // A click on a link in the message view: opens it when it is a web, ftp or mail address.
    BOOL OnViewLink(const QPoint& viewportPos);
    // The address under a point of the view's viewport; empty when the point is not on one.
    static QString LinkAt(const QTextEdit& view, const QPoint& viewportPos);
    // TRUE when the record is this window's one peer (names, address, port and identity agree).
    bool IsOwnPeer(const BuddyRecord* record) const;
};
