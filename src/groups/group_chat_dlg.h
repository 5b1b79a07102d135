#pragma once
// The window of one open group chat room: the room's conversation in a read-only view, its
// introduction and notice, the online members in a tree, and an input box whose messages go once to
// the room's multicast group and once more to each member of the member list. The application keeps
// every open group window in its list (the ListNode base) and finds a room's window by its group id.
#include "chat/doodle_input_area.h"
#include "chat/chat_dlg_ids.h"
#include "chat/msg_rich_edit.h"
#include "chat/plugin_button_menu.h"
#include "chat/quick_reply_menu.h"
#include "chat/side_notice_page.h"
#include "common/chat_font.h"
#include "controls/gradient_button.h"
#include "controls/hover_button.h"
#include "controls/splitter_bar.h"
#include "groups/group_chat_layout.h"
#include "groups/group_record.h"
#include "groups/group_views_port.h"
#include "media/face_picker_dlg.h"
#include "net/node_list.h"
#include "net/picture_chunks.h"
#include "net/packet.h"
#include "platform/message_window.h"
#include "platform/win_types.h"

#include <QFont>
#include <QTreeWidget>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CBuddyList;
class CFileShareManager;
class CMsgManager;
class CSettings;
class MessageHook;
class QMenu;
class QTreeWidgetItem;

class CGroupChatDlg : public QWidget, public MessageWindow, public ListNode, public GroupWindowView {
public:
    explicit CGroupChatDlg(QWidget* parent = nullptr);
    ~CGroupChatDlg() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // A button's command; FALSE when the window has none of that id.
    BOOL OnCommand(UINT id);
    // Once, when the window handle is created (WM_CREATE): fonts, colours, the view and the input box,
    // the first place on the screen and the web timer.
    BOOL OnInitDialog();
    void OnTimer(UINT_PTR id);
    virtual void RecalcLayout(BOOL arrangeDoodleOptions);

    // Engine links: the engine's objects; a new packet number is drawn.
    void Attach(const ChatEngineContext& engine) override;
    // TRUE once attached with a file-share manager.
    BOOL IsInitialized() const override;
    // The received message for the next ShowRecvMessage: its body is the text alone.
    void SetRecvPacket(const MsgPacket* packet) override;
    // Shows the window, or when it is visible and force is 0 flashes it unless it has the focus.
    void ShowAndActivate(int force) override;
    BOOL IsWindowVisible() const override;
    void SetGroupRecord(const GroupRecord& record) override;
    void SetTitle(const std::string& title) override;
    std::vector<GroupMember> GroupMembers() const override;
    // A picture of a shown message has arrived: its placeholders show it.
    BOOL ReplacePicturePlaceholder(DWORD picId, const QImage& bitmap);
    void ReplacePicturePlaceholderFile(const std::string& path, DWORD picId) override;
    void ShowPictureLost(DWORD picId) override;

    // ---- Composing and sending (group_chat_dlg_send.cpp) ----
    void OnSend();
    // Frames, enciphers and sends one text to the multicast group, then to each member of the member
    // list; always 1.
    BOOL SendGroupText(const std::string& text);
    void AppendStyledText(const ChatFont& font, const std::string& text, BOOL writeLog, int pictureSource);
    // The text in the font of its trailer (the base font without one), trailer cut off.
    void AppendTrailerText(const std::string& text, BOOL writeLog, int pictureSource);
    // The user's own name for echo lines, with the absence text while absent.
    const char* GetOwnDisplayName();
    // The quick-reply menu under the send button, and its commands and the emoticon commands
    // (group_chat_dlg_compose.cpp); FALSE for another id.
    void ShowQuickReplyMenu();
    BOOL OnComposeCommand(UINT id);
    // The send-options menu of button 1052 and its commands (group_chat_dlg_options.cpp); FALSE for
    // another id.
    void ShowSendOptions();
    BOOL OnSendOptionCommand(UINT id);
    // The log buttons (group_chat_dlg_log.cpp): the room's records of the chosen days in the view, and
    // the viewer of the whole log. FALSE for other ids.
    BOOL OnChatLogCommand(UINT id);
    void OnChatLog();
    void OnAllChatLogs();
    // Pictures (group_chat_dlg_pictures.cpp): button 1028 puts a picture file into the input box; a
    // sent message's pictures go to the room once each.
    void OnSendPicture();
    void OnFace();
    void SendPicture(DWORD picId, CMsgRichEdit* source);
    std::vector<PictureSendJob> m_pictureJobs;

    // ---- Received messages (group_chat_dlg_receive.cpp) ----
    // TRUE when shown, or skipped as empty or a repeat; FALSE when the sender is unknown or a spam rule
    // blocked it. quiet also puts the content into the notice popup.
    BOOL ShowRecvMessage(const MsgPacket* packet, BOOL quiet) override;
    void InsertTaggedMessage(const ChatFont* font, const std::string& text, BOOL writeLog, int pictureSource);
    // A system line: the system mark and the text in 宋体 of the colour; it enters the chat log.
    void AddNoticeLine(const std::string& text, COLORREF colour) override;
    void InvalidateCountArea() override;
    void SetMemberCount(int count) override;

    // ---- The member list (group_chat_dlg_members.cpp) ----
    // A member's row (relabelled when the member key is shown already); one unicast entry more when
    // the member is on another subnet.
    void AddMember(BuddyRecord* buddy) override;
    BOOL HasMembers() const override { return m_treeMembers.topLevelItemCount() > 0 ? TRUE : FALSE; }
    // One unicast entry of the member's address and the member's row go.
    void RemoveMember(BuddyRecord* buddy) override;
    void UpdateMemberItem(BuddyRecord* buddy) override;
    void OnMemberDblClk(QTreeWidgetItem* item);

    // ---- Administration (group_chat_dlg_admin.cpp) ----
    // The information editor and the member manager on the window's copy of the record.
    void OnModifyGroupInfo();
    void OnManageMembers();
    // The groups announced again, so every member answers; then the button rests for ten seconds.
    void OnRefreshMembers();
    // The three buttons act only while the room is held (and refresh while it is not resting).
    void UpdateAdminButtons();

    // ---- The web strip (group_chat_dlg_web.cpp): the notice page shared with the one-to-one window.
    void RepaintWebColumn() override;
    void OnWebTimer();
    // The strip in its band at the top right.
    void PlaceWebStrip();

    // ---- Closing (group_chat_dlg.cpp) ----
    // Hidden while the window waits in the unread queue, else destroyed and freed.
    void OnCloseButton();
    void OnSkinColorChanged();
    // The user sees the window: the application hears of it (its queue entry and notices go).
    void TellRoomSeen();

    // The room's record, copied in by the opener.
    GroupRecord m_group;
    // The members that every group packet also goes to by unicast, in the order added.
    std::vector<GroupMember> m_groupMembers;

    // Engine links.
    CMsgManager* m_pMsgManager = nullptr;
    const CBuddyList* m_pBuddyList = nullptr;
    CSettings* m_pSettings = nullptr;
    MessageHook* m_pMessageHook = nullptr;
    CFileShareManager* m_pFileShareManager = nullptr;
    DWORD m_dwLastCommand = 0;
    DWORD m_dwLastPacketNo = 0;
    // The received message: its copy and when it came.
    MsgPacket m_recvPacket;
    std::int64_t m_recvTime = 0;
    BOOL m_bReceived = FALSE;

    // ---- Controls (dialog 317); each control's object name is its id. ----
    CMsgRichEdit m_viewMsg;                // 1151
    CMsgRichEdit m_editInput;              // 1152
    CSplitterBar m_splitterInput;          // between the view and the input box
    CSplitterBar m_splitterSide;           // left of the member column
    QTreeWidget m_treeMembers;             // 1193
    CSideNoticePage m_webStrip;            // 1150, the web strip
    CGradientButton m_btnSend;             // 1024 "发送(&S)"
    CGradientButton m_btnSendOptions;      // 1052 "↓"
    CGradientButton m_btnClose;            // 1035 "关闭(&C)"
    CGradientButton m_btnChatLog;          // 1082 "聊天记录"
    CGradientButton m_btnAllLogs;          // 1083 "全部记录"
    CGradientButton m_btnPlugin;           // 1084 "插件"
    PluginButtonMenu m_pluginMenu{m_btnPlugin, kGroupPlugin, TK_MenuGroupPlugins, kGroupDownloadPlugins};
    CGradientButton m_btnCaptureOptions;   // 1033 "↓"
    CGradientButton m_btnRefreshMembers;   // 1197 "刷新成员"
    CHoverButton m_btnFaces;               // 1025 "表情"
    std::unique_ptr<CFacePickerDlg> m_pFacePicker;  // made at the first use of the button
    CHoverButton m_btnFont;                // 1026 "字体"
    CHoverButton m_btnCapture;             // 1027 "截图"
    CHoverButton m_btnSendPicture;         // 1028 "发送图片"
    CHoverButton m_btnDoodleMode;          // 1051 "随手涂鸦"
    CHoverButton m_btnModifyData;          // 1198 "修改群资料"
    CHoverButton m_btnManageMembers;       // 1196 "管理成员"

    // ---- State ----
    ChatFont m_chatFont = DefaultChatFont();  // the font the user writes with
    ChatFont m_baseFont = DefaultChatFont();  // header lines and texts without a trailer; never changed
    QFont m_windowFont;
    int m_nInputHeight = 0;     // I (120 after initialisation)
    int m_nMemberWidth = 0;     // S (168 after initialisation)
    BOOL m_bRefreshAllowed = TRUE;
    // Areas recorded by painting.
    RECT m_rcTitle = {};
    RECT m_rcTitleCopy = {};
    RECT m_rcMemberCount = {};
    RECT m_rcNotice = {};

    // ---- Doodle mode and the screen capture (group_chat_dlg_doodle.cpp). ----
    DoodleInputArea m_doodle;
    BOOL m_bDoodleMode = FALSE;
    void CreateDoodleArea();
    // The mode switch (button 1051, the input area 42 pixels higher), the capture button and its
    // options, and the doodle menus; FALSE for another id.
    BOOL OnDoodleCommand(UINT id);
    void OnDoodleMode();

protected:
    // Tooltips over the introduction (the title strip) and the notice.
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* Control(UINT id) const;
    void CreateControls();
    void RebuildTooltips();
    void OnSplitterMoved(const POINT* point, BOOL horizontal);
    QTreeWidgetItem* FindMemberItem(const BuddyRecord* buddy) const;
    void WriteGroupLog(const std::string& displayName, const std::string& groupName, const ChatFont& headingFont,
                       const std::string& heading, const ChatFont& textFont, const std::string& text);
    std::string m_ownName;
    QuickReplyMenu m_quickReplies;

};
