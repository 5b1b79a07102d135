#pragma once
// The buddy panel: the widget of the buddy views (the tree or the list) and the unread queue, the
// buddy views' side of the protocol engine's port. The shell makes the engine first and hands it to
// the panel; the panel's own window takes its commands, its tool strip's and folder's words.
#include "chat/chat_links.h"
#include "common/settings_records.h"
#include "controls/command_table.h"
#include "controls/dropped_files.h"
#include "controls/menu_table.h"
#include "mainwnd/paced_save.h"
#include "net/buddy_view_port.h"
#include "net/source_ledger.h"
#include "platform/com_ptr.h"
#include "platform/message_window.h"
#include "platform/win_types.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CMainDlg;
class MsgEngine;
class QMenu;
class QPoint;
class CPanelToolBar;
class CNoticePopupDlg;
class CChatDlg;
class CFindBuddyDlg;
class CSettingsDlg;
class ShellServices;
struct SettingsDlgLinks;

// The buddy views (src/mainwnd/buddy_tree_ctrl.h, src/controls/user_list_ctrl.h).
class CBuddyTreeCtrl;
class CUserListCtrl;
struct TreeItem;

class CBuddyPanelDlg : public QWidget,
                       public MessageWindow,
                       public BuddyViewPort,
                       public DroppedFilesReceiver {
public:
    // The engine outlives the panel; the shell (null: the quiet one) is what the panel, its main window
    // and their parts ask of the application.
    explicit CBuddyPanelDlg(MsgEngine& engine, ShellServices* shell = nullptr, QWidget* parent = nullptr);
    ~CBuddyPanelDlg() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog();
    ShellServices& Shell() const;

    // The engine the panel shows; the windows over the panel read its settings, host list and identity
    // there.
    MsgEngine& Engine() const { return m_engine; }
    // Fills the command table (m_commands).
    void RegisterCommands();

    // The panel's views and their layout (src/mainwnd/buddy_panel_layout.cpp): the tree or the list,
    // whichever the settings show, fills the panel above the tool strip's 16 pixels.
    void CreateViews();
    void LayOutViews(int width, int height);
    // Fits the list's columns to their texts with AutoWidth, else gives them the six stored widths.
    void SizeListColumns();

    // The buddy views' side of the engine's port (src/mainwnd/buddy_panel_port.cpp and the buddy view
    // files): the views, their notices and unread queue. The shell's port (src/app/app_engine_port.h)
    // holds the panel as its buddy views.
    void AddBuddyToView(BuddyRecord* buddy, BOOL announce, BOOL isNew, BOOL adjustColumns) override;
    void TakeBuddyOutOfView(BuddyRecord* buddy) override;
    void ClearBuddyView() override;
    // The buddy's row in the active view shows the image numbered head icon + 1.
    void ShowBuddyHeadIcon(BuddyRecord* buddy) override;
    void SwitchViewStyle() override;
    void PostRefresh() override;
    void ShowBuddyHeadPhoto(BuddyRecord* buddy) override;
    void DestroySettingsDialog() override;
    // The online count's caption on the panel's own folder.
    void ShowOnlineCaption(const char* caption) override;
    void ShowBuddyNotice(const NoticeRequest& notice) override;
    // The plug-ins hear of received messages (and give their verdict) and of buddies coming and going
    // through the application's root object.
    BOOL HasPluginMessageJudges() const override;
    long FirePluginBeforeRecvMsg(const PluginReceivedText& message, long* result) override;
    void FirePluginUserEvent(PluginUserEvent kind, const std::vector<std::string>& texts) override;
    // Notices in the panel's notice popup (src/mainwnd/panel_notices.cpp), as the request says. A
    // plug-in's tip never expires and carries two buttons (an empty second one reads "拒绝"). A
    // sender has one tip of a plug-in at a time: its newer tip takes the place of the older one.
    // A notice a peer made is charged to its address (kNoticeBounds): each sender's oldest give way to
    // its newer ones, strangers share a few places, and no stranger's notice pushes out a buddy's.
    virtual void AddNotice(const NoticeRequest& notice);
    // Whether the popup still holds a notice of the program's own with that title (not yet closed or
    // expired).
    virtual BOOL ShowsNotice(const std::string& title) const;
    static constexpr SourceBounds kNoticeBounds{.perAddress = 5, .strangers = 20, .inAll = 100, .oldestGivesWay = true};
    void AddPluginTip(const NoticeRequest& notice, const std::string& classIdText, const std::string& dataKey,
                      const std::string& button1, const std::string& button2, const std::string& sender = {},
                      std::uint64_t setNumber = 0);
    // Takes out the tip of the set of that number (which its plug-in no longer holds).
    void RemovePluginTip(std::uint64_t setNumber);
    void CreateNoticePopup();
    CNoticePopupDlg* NoticePopup() const { return m_pNoticePopup.get(); }
    // The message and group sounds, on the engine's sound threads (src/mainwnd/message_handovers.cpp).
    virtual void PlayNotifySound(int which);

    // The one way the windows open a chat with a buddy: shown in front, with the engine attached.
    CChatDlg* OpenChatWith(BuddyRecord* buddy);
    // A double click on the list opens the chat with the first selected buddy.
    void OnListDblClk();
    // Files dropped on a buddy's row join the list of files to send in the buddy's chat window.
    void SendDroppedFiles(BuddyRecord* buddy, const std::vector<DroppedFile>& files) override;
    // Recent contacts (src/mainwnd/recent_contacts.cpp): the online buddy of an identity text (looked
    // for at place first, then at its mark: net/buddy_identity.h, FindHostOfIdentity), the recent
    // contact of one (at the place it had in this run), and its chat window opened shown, attached to
    // the engine, read notices sent and out of the unread queue. Commands 32776 + i open the i-th
    // recent contact.
    BuddyRecord* FindBuddyByIdentity(const std::string& identity, const HostId* place = nullptr) const;
    BuddyRecord* FindRecentContact(const std::string& identity) const;
    // Moves a buddy with an identity text to the front of the recent contacts and saves them (at
    // once for the user's writing, within m_recentContactsSave's pace for what is heard); its display
    // text "name(host)(组名:group)(IP:address)(user)(identity)", a MAC identity in pairs.
    void AddRecentContact(const BuddyRecord* buddy, ContactBy by = ContactBy::kWriting);
    std::string FormatRecentContactText(const BuddyRecord* buddy) const;
    // The first buddy of the host list at that address (network order).
    BuddyRecord* FindBuddyByAddress(DWORD address) const;
    CChatDlg* OpenRecentContactChat(BuddyRecord* buddy);
    // Also 32786, the send-to-address dialog with an empty address; and the rows of these commands.
    BOOL OnRecentContactCommand(UINT id);
    void RegisterRecentContactCommands();
    // The address and port each recent contact had when it was last added in this run: where it is
    // looked for, and what an offline contact's message goes to, since the stored display text
    // begins with names peers chose.
    std::unordered_map<std::string, HostId> m_recentContactPlaces;
    static constexpr int kHeardContactsSaveMs = 10000;
    void StoreRecentContacts();
    PacedSave m_recentContactsSave{kHeardContactsSaveMs, [this] { StoreRecentContacts(); }};

    // Buddy views: the tree and the list, the buddy order and where a buddy goes in each view
    // (src/mainwnd/buddy_view_order.cpp, buddy_view_position.cpp, buddy_view_refill.cpp).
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
    // The settings show the tree (so does a panel whose engine freed them), else the list.
    bool ShowsTree() const;
    // Where buddies are added: the view a running fill refills, else the one the settings show.
    bool AddsToTree() const;
    enum class FillTarget { kShown, kList, kTree } m_fillTarget = FillTarget::kShown;
    // Sends the requests for what a newly seen extended peer can tell: its personal text and pictures.
    void RequestBuddyPictures(BuddyRecord* buddy, int headPhotoFound);
    void OfferOnlineNotice(BuddyRecord* buddy, BOOL announce);
    // The active view's rows from top to bottom: "group<TAB>header text" for a tree header,
    // "buddy<TAB>dotted address<TAB>display name<TAB>image<TAB>group" for a buddy, the group being the
    // header above it in the tree and the local group in the list.
    std::vector<std::string> DescribeBuddyView();
    // Rewrites the test aid's host-list file shortly after a change, once for many changes.
    void DumpHostListSoon();

    CMainDlg* m_pMainDlg = nullptr;

    // --- Tool strip, panel buttons and skin colours (main window, part 2) ---
    // The strip of eight buttons at the bottom edge (control 1227); its clicks arrive as
    // WM_TOOLSTRIP_CLICKED and run the handler of the panel button of the same function
    // (src/mainwnd/panel_buttons.cpp).
    CPanelToolBar* m_toolStrip = nullptr;
    void CreateToolStrip();
    void OnToolStripClicked(WPARAM index);
    // Whether a button's command can run in this program (the settings dialog, the multi-send window,
    // the public shares, the help dialog and the "more" menu come with their own windows).
    BOOL IsPanelButtonAvailable(UINT buttonId) const;
    void OnRecentButton();
    // Button 1003 "搜索": the find dialog over the view shown, placed at the work area's right the
    // first time (src/mainwnd/panel_buttons.cpp).
    void OnSearchButton();
    // The settings dialog (button 1004): made on first use, shown with every page loaded; it goes with
    // its OK or Cancel, or with the engine (panel_settings_dialog.cpp).
    void OnSettingsButton();
    void OnHelpButton();
    SettingsDlgLinks SettingsLinksOfPanel();
    QPointer<CSettingsDlg> m_pSettingsDlg;
    // 33085 "共享文件设置" (and the main menu's 33084, the system page's button): the my-shares dialog.
    void OnMyShares();
    std::unique_ptr<CFindBuddyDlg> m_pFindDlg;
    // The eight skin colours pushed to every window that shows them, saved and announced
    // (src/mainwnd/skin_colours.cpp); the scheme commands 33116 to 33122 and 33136 set them first.
    void ApplySkinColours();
    void RegisterSkinSchemeCommands();
    // The scheme commands, which the main window's menus offer too.
    static std::vector<UINT> SkinSchemeCommands();
    // The appearance dialogs and what stays of their changes after OK or Cancel
    // (src/mainwnd/panel_appearance_dialogs.cpp): 33123 the skin colours, 33087 the transparency of
    // each kind of window, 33086 the buddy tree's style (the main menu's 33091 and 33088 come here too).
    void OnCustomSkinColour();
    void OnSetOpacity();
    void OnTreeStyleDialog();
    // The background the settings ask for: the user's picture while it exists, else the built-in one.
    void LoadTreeBackground();
    // The rows of the appearance commands (src/mainwnd/panel_appearance_commands.cpp): 32801 and 32802
    // large or small head images in the view shown, saved at once; 33144 the automatic grouping of
    // "我的好友"; 33146 the small-icon tree's selected row drawn large; the dialogs and the skin packs.
    void RegisterAppearanceCommands();
    void ShowLargeImages(BOOL large);
    void OnEnlargeSelected();
    // Commands 33090 (the rights of the tree's selected group) and 33114 (that group sees the user
    // while invisible) and their states (src/mainwnd/panel_group_commands.cpp).
    void OnGroupRights();
    void OnVisibleToGroup();
    CommandState OnUpdateGroupCommand(UINT id) const;
    // The tree's caret row when it is a group header, in the tree view only; else null.
    TreeItem* CaretGroupHeader() const;
    // The group of the tree's caret row (a buddy's local group, a header's group) by its record;
    // null in the list view, for "黑名单" or without a record.
    BuddyGroupRecord* GroupOfCaretRow() const;
    // --- end of main window, part 2 ---

    // ---- Buddy commands: the tree's clicks, the buddy menu and the commands on buddies and groups
    // (buddy_tree_events.cpp, buddy_context_menu.cpp, buddy_commands.cpp, buddy_group_commands.cpp,
    // buddy_view_refill.cpp). Points are in the tree's viewport.
    void OnTreeClick(const QPoint& point);
    void OnTreeRightClick(const QPoint& point);
    void OnTreeDblClick(const QPoint& point);
    // The list's right click (a point in its viewport): the buddy menu over a buddy's row, else the
    // "更多" menu. And the "更多" menu at the cursor, as its button and the views' empty area show it.
    void OnListRightClick(const QPoint& point);
    void ShowMoreMenu();
    // The folder bar's word to the panel's folder: 1 its caption was clicked while it was the active
    // folder, 0 it has just become the active one.
    void OnFolderActivated(WPARAM wParam, LPARAM lParam);
    // Shows the menu and sends the chosen command to the panel.
    void TrackPanelMenu(QMenu* menu, const QPoint& globalPoint);
    // The tree's menu for a row, the list's menu over a buddy and the "更多" menu, their items filled
    // (the groups, the recent contacts) and their states set.
    std::unique_ptr<QMenu> MakeTreeMenu(TreeItem* row);
    std::unique_ptr<QMenu> MakeListMenu();
    std::unique_ptr<QMenu> MakeMoreMenu();
    // Fills the recent contacts, sets the states and puts in the plug-ins' items of that menu kind.
    void PreparePanelMenu(QMenu* menu, std::int32_t pluginKind);
    // The plug-ins' items of the three menus, and what they are told the menu was opened on
    // (buddy_plugin_selection.cpp).
    void RegisterPluginCommands();
    ComPtr<IDispatch> PluginSelection(std::int32_t kind) const;
    // The panel's commands (its menus', its buttons' and those the main window passes on) are one
    // table; WM_COMMAND runs its rows, and every menu item takes its state from it before the menu
    // shows. A command runs: TRUE when the table has its row; and its state.
    CommandTable m_commands;
    BOOL OnBuddyCommand(UINT id);
    CommandState BuddyCommandState(UINT id);
    // The rows of the buddy commands (buddy_commands.cpp), and the move-to-group items' states.
    void RegisterBuddyCommands();
    CommandState MoveToGroupState(UINT id);
    void OnSendMessage();
    // The multi-send button and command: the multi-person window with nobody preselected but the
    // view's own selection.
    void OnMultiSendButton();
    // "发送文件" and "发送文件夹" (src/mainwnd/buddy_send_files.cpp).
    void OnSendFiles(BOOL folder);
    void OnChangeBuddyName();
    // The memo-name dialog for a buddy: the memo name and information are stored under its identity
    // (or removed when emptied) and its rows and chat window relabelled. Also the search popup's.
    void EditMemoName(BuddyRecord* buddy);
    // The buddy that the memo-name command acts on: the tree's caret buddy, or the list's first
    // selected one.
    BuddyRecord* NamedBuddy();
    // The buddies of the list's selected rows, top to bottom.
    std::vector<BuddyRecord*> SelectedListBuddies() const;
    // The record that orders the members of a header's group (an automatic one for an automatic
    // header); null when there is none. And the sort key that a command of the "排序" menu stands for.
    BuddyGroupRecord* SortedGroupOfHeader(TreeItem* header);
    static int SortKeyOfCommand(UINT id);
    // Re-labels the buddy in the views and its chat window after its display name changed; saves.
    void UpdateBuddyLabels(BuddyRecord* buddy);
    // The dialog of all memo records.
    void OnMemoUsers();
    void OnListStyle();
    void OnTreeStyle();
    void OnNewGroup();
    void OnManageGroups();
    void OnRenameGroup();
    void RenameGroup(const std::string& oldName);
    void OnMoveToGroup(UINT id);
    void OnCollapseAllGroups();
    void OnExpandAllGroups();
    void OnSortMembers(UINT id);
    // Rebuilds the active view (or the list alone, shown or not) from the host list, completing
    // identities.
    void RefillBuddyView(BOOL reapplyMemo);
    // Every buddy named and filed again by its last entry and the memo data as they now stand, so that
    // changed or deleted memo names and groups show at once; then the view is refilled
    // (panel_settings_dialog.cpp).
    void ShowMemoDataAnew();
    // The notice's click: each mark the link names moves to its sole claimant, and the views and
    // chats show it there; one whose offer no longer stands is told.
    void MoveMarks(const std::string& link);
    // A buddy notice's click (panel_notices.cpp): the chat or unread message held for the host at the
    // notice's place (an empty identity matches any), else the host listed there; with neither, a
    // notice says why nothing opened.
    void OpenNoticedChat(const HostId& place, const std::string& identity);
    // A notice of the program's own that leaves after ten seconds and takes the place of its like.
    void TellBriefly(const std::string& title, const std::string& text);
    void RefillBuddyList();
    // Empties the tree or the list and adds every buddy of the host list again, with drawing off
    // and the fill counted as busy; identities are completed first when asked.
    void FillViewFromHostList(bool tree, bool completeIdentities, BOOL reapplyMemo);
    // Gives identities to the buddies that lack one (with their memo names and groups), and with
    // reapplyMemo the memo names and groups anew to the others.
    void CompleteIdentities(BOOL reapplyMemo);
    // The list's row of a buddy, -1 when it has none; and the buddy of a row.
    int FindListRow(BuddyRecord* buddy);
    BuddyRecord* BuddyOfListRow(int row) const;
    // Sizes the list's columns with the next frame, once however many buddies came meanwhile.
    void SizeListColumnsSoon();
    bool m_bListColumnsDue = false;
    // ---- end of buddy commands

    // The unread queue (src/mainwnd/pending_windows.cpp): hidden windows, or unseen senders' records,
    // that received messages (kind 0 chat, 1 group), in arrival order. An entry that goes leaves it.
    void QueuePendingWindow(QObject* window, int kind);
    // The same for a chat window, or an unseen sender's record, that a received message stays hidden in.
    void QueuePendingWindow(ChatEndpoint* chat, PendingKind kind) override;
    // Takes the window out of the unread queue (showing it when asked, an unseen sender's window made
    // first); once nothing waits the tray stops blinking and shows the status icon again.
    void DequeuePendingWindow(QObject* window, BOOL show, BOOL hideBox);
    BOOL IsPendingWindow(const QObject* window, int kind) const;
    // The messages that wait in the unread queue from the buddy (its tree row shows the count).
    int WaitingMessages(const BuddyRecord& buddy) const;
    // The notices about a buddy go once the user has opened its chat: what they told of is read.
    void ForgetBuddyNotices(const BuddyRecord& buddy);
    // Every notice with that link goes (a buddy's or a room's, once the user has seen it).
    void ForgetNoticesWithLink(const std::string& link);
    // "打开" on a notice whose buddy has left the list: the chat waiting under that link opens; with
    // none, a notice says why nothing opened.
    void OpenChatOfLostBuddy(const std::string& link);
    // The notice that says why "打开" opened nothing.
    void TellNoChatOpened();
    // The real window of a queued entry, made now for an unseen sender; null when there is none.
    QWidget* OpenPendingEntry(QObject* entry);
    // A record's window has been made: it takes the record's place in the queue.
    void ReplacePendingWindow(QObject* from, QObject* to);
    // Hands the engine to a chat window that the registry has just made, and takes it out of the
    // queue shown.
    void AttachChatWindow(CChatDlg* chat);
    std::vector<QObject*> m_pendingWindows;
    std::vector<int> m_pendingKinds;
    std::vector<int> m_pendingCounts;
    // The tray blinks while entries wait, on the panel's own timer.
    bool Blinking() const { return m_blinkTimer.isActive(); }
    void OnBlinkTimer();

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Takes the list's double clicks (buddy_panel_layout.cpp).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ForgetPendingWindow(QObject* window);
    BOOL RemovePendingEntry(QObject* window);
    void AfterPendingChange();
    void RepaintWaitingCounts();
    // The tray blinks with the first entry's head image.
    void UpdatePendingIcon();
    void WatchPendingEntry(QObject* entry);
    void UnwatchPendingEntry(QObject* entry);
    std::unordered_map<QObject*, QMetaObject::Connection> m_pendingWatches;
    QTimer m_blinkTimer;

    MsgEngine& m_engine;
    ShellServices* m_shell = nullptr;
    bool m_bHostListDumpDue = false;
    qint64 m_hostListDumpCostMs = 0;  // what the last dump took
    // Before the popup, which may release its notices' charges as it goes.
    SourceLedger m_noticeLedger{kNoticeBounds};
    std::uint64_t m_lastNoticeCharge = 0;
    std::unique_ptr<CNoticePopupDlg> m_pNoticePopup;
};
