#pragma once
// The multi-person window: one message (text with faces and pictures, plus files and folders) written
// once and sent to every buddy chosen in its recipient list. The list fills the left side above the
// tool buttons and the input box; the side panel shows the user's own data, three counts and the
// send-file list. It has no message view: answers arrive in the one-to-one windows. There is one such
// window for the whole run; closing it only hides it.
#include "chat/chat_dlg_ids.h"
#include "chat/doodle_input_area.h"
#include "chat/msg_rich_edit.h"
#include "chat/multi_chat_engine_context.h"
#include "chat/multi_chat_layout.h"
#include "chat/multi_chat_recipients.h"
#include "chat/plugin_button_menu.h"
#include "chat/send_options_menu.h"
#include "media/face_picker_dlg.h"
#include "common/chat_font.h"
#include "controls/dropped_files.h"
#include "controls/gradient_button.h"
#include "controls/hover_button.h"
#include "controls/skinned_list.h"
#include "controls/splitter_bar.h"
#include "controls/user_list_ctrl.h"
#include "platform/message_window.h"
#include "platform/win_types.h"

#include <QFont>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class CChatFilePanel;
class CBuddyList;
class CFileShareManager;
class CMsgManager;
class CSettings;
class MessageHook;
class MultiChatOwner;
class QMenu;

// The recipient list's menu (the send-options menu: chat/send_options_menu.h).
enum MultiChatCommand : UINT {
    kMultiLargeIcons = 32801,
    kMultiSmallIcons = 32802,
    kMultiTransferMonitor = 32803,
    kMultiAllChatLogs = 32804,
    kMultiSearch = 32806,
    kMultiRefresh = 32808,
    kMultiSelectAll = 33148,
    kMultiSelectNone = 33149,
};

// The multi-person window's send options: its own close-after-send value and read receipts; it keeps
// no window to clear after closing.
extern const SendOptionSet kMultiChatOptions;

class CMultiChatDlg : public QWidget, public MessageWindow {
public:
    explicit CMultiChatDlg(QWidget* parent = nullptr);
    ~CMultiChatDlg() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // A button or menu command; FALSE when the window has none of that id.
    BOOL OnCommand(UINT id);
    // Once, when the window is created (WM_CREATE): fonts, colours, the lists and the first layout.
    BOOL OnInitDialog();

    // The opener's links, given again at every opening: the engine (whose manager, settings, hook and
    // file-share manager the window takes) and the application. Without an engine the window refills
    // nothing and sends nothing.
    void SetLinks(MultiChatEngineContext engine, MultiChatOwner* owner);
    // Lays the window out, focuses the input box, shows the window (maximised when it is) and brings
    // it to the front.
    BOOL Activate(BOOL unused);

    // The recipient list (multi_chat_dlg_users.cpp). A refill lists every buddy but the black list and
    // the user's own entry and, with preselect, selects the buddy panel's selection (when no group is
    // named) and then the room, group or identity list named.
    void FillUserList(BOOL preselect, DWORD groupId, const std::string& groupName, BOOL peerGroup,
                      const std::string& idList);
    // The list's columns changed in the settings: rows and columns go, the columns come again from
    // ListColStryle_STR, and a window in view refills its rows.
    void RebuildUserColumns();
    void AddUser(BuddyRecord* buddy, BOOL adjustColumns);
    // TRUE for the host list's entry of this program itself (its address and port).
    BOOL IsOwnEntry(const BuddyRecord& buddy) const;
    void RemoveUser(BuddyRecord* buddy);
    // The engine dropped every buddy: the rows go and line 0 is repainted.
    void RemoveAllUsers();
    // The chosen recipients, in list order.
    std::vector<BuddyRecord*> SelectedRecipients() const;
    // Repaints count line 0 (rows), 1 (chosen) or 2 (checked files) of the side panel.
    void InvalidateCountArea(int line);

    // The user's own name for the side panel, with the absence text while absent.
    const char* FormatOwnName();
    virtual void RecalcLayout(BOOL placeDoodleButtons);

    // Sending (multi_chat_dlg_send.cpp): the Send button, Return in the input box.
    void OnSend();
    // Files to send: appends the ones not listed yet (by full path) and returns how many; the send
    // list shows them after AddFilesToList.
    int QueueSendFiles(const std::vector<DroppedFile>& files);
    void AddFilesToList();
    // A message forwarded from a one-to-one window: its text in its own font, with its faces and
    // received pictures, at the end of the input box; the received files that still exist join the
    // send list.
    void TakeForwardedMessage(const std::string& body, const std::vector<std::string>& receivedPaths);
    // The skin colours changed: the splitter takes the frame colour, and the window repaints.
    void OnSkinColorChanged();

    // Engine links.
    MultiChatEngineContext m_engine;
    MultiChatOwner* m_pOwner = nullptr;
    const CBuddyList* m_pHosts = nullptr;
    CMsgManager* m_pMsgManager = nullptr;
    CSettings* m_pSettings = nullptr;
    MessageHook* m_pMessageHook = nullptr;
    CFileShareManager* m_pFileShareManager = nullptr;

    // ---- Controls (dialog 155); each control's object name is its id. ----
    CUserListCtrl m_listUsers;             // 1043, the recipients are its selected rows
    CMsgRichEdit m_editInput;              // 1152
    CSplitterBar m_splitterInput;          // above the input area
    CSplitterBar m_splitterSide;           // before the side panel
    CGradientButton m_btnSend;             // 1024 "发送(&S)"
    CGradientButton m_btnClose;            // 1035 "关闭(&C)"
    CGradientButton m_btnSendOptions;      // 1052 "↓"
    CGradientButton m_btnPlugin;           // 1038 "插件菜单"
    PluginButtonMenu m_pluginMenu{m_btnPlugin, kMultiPlugin, TK_MenuMultiPlugins, kMultiDownloadPlugins};
    CGradientButton m_btnCaptureOptions;   // 1030 "↓"
    CGradientButton m_btnMonitor;          // 1049 "监视"
    CGradientButton m_btnAddFile;          // 1047 "文件"
    CGradientButton m_btnAddFolder;        // 1048 "目录"
    CGradientButton m_btnSendCancel;       // 1037 "取消"
    CHoverButton m_btnFont;                // 1026 "字体"
    CHoverButton m_btnFaces;               // 1025 "表情"
    std::unique_ptr<CFacePickerDlg> m_pFacePicker;  // made at the first use of the button
    CHoverButton m_btnCapture;             // 1029 "截图"
    CHoverButton m_btnPicture;             // 1027 "图片"
    CHoverButton m_btnDoodleMode;          // 1186 "随手涂鸦"
    CSkinListCtrl m_listSend;              // 1036, files to send (check boxes)

    // ---- State ----
    std::vector<DroppedFile> m_sendFiles;
    std::unique_ptr<CChatFilePanel> m_filePanel;
    ChatFont m_chatFont = DefaultChatFont();     // the font the user writes with
    ChatFont m_defaultFont = DefaultChatFont();  // kept to tell whether the user's font differs
    QFont m_windowFont;
    QFont m_boldFont;
    int m_nInputHeight = 0;     // S (120 after initialisation)
    int m_nSidePanelWidth = 0;  // P (168 after initialisation)
    int m_nChosenCount = 0;     // selected rows as last counted
    int m_nSortKey = 0;         // a BuddySortKey; 0 the display name
    BOOL m_bSortDescending = FALSE;
    BOOL m_bDoodleMode = FALSE;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* Control(UINT id) const;
    void CreateControls();
    void SetUpLists();
    void RebuildTooltips();
    void ApplyColumnWidths();
    void OnSplitterMoved(const POINT* point, BOOL horizontal);
    // The recipient list's events and menu.
    void RecountChosen();
    void OnUserListDoubleClick();
    void OnUserListColumnClick(int column);
    void ShowUserListMenu();
    void UseLargeIcons(BOOL large);
    void ShowSendOptions();
    void SaveMainValues();
    // Inserting a picture file into the input box (button 1027).
    void OnSendPictureFile();
    void OnFacePicker();
    // The two deliveries; each says whether anything went out (FALSE when every send was refused).
    bool SendToChatWindows(const std::vector<BuddyRecord*>& recipients, const std::string& text,
                           const std::string& trailer, const std::vector<DroppedFile>& files,
                           const std::vector<DWORD>& pictureIds);
    bool SendThroughJob(const std::vector<BuddyRecord*>& recipients, const std::string& text,
                        const std::vector<DroppedFile>& files, const std::vector<DWORD>& pictureIds);
    std::string m_ownName;

    // ---- Doodle mode and the screen capture (multi_chat_dlg_doodle.cpp). ----
    DoodleInputArea m_doodle;
    // The mode switch (button 1186, the input area 42 pixels higher), the capture button and its
    // options, and the doodle menus; FALSE for another id.
    BOOL OnDoodleCommand(UINT id);
    void OnDoodleMode();
};
