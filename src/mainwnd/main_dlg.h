#pragma once
// The main window: the folder bar with the buddy panel (whose window is the protocol engine's) and
// the folders of the group rooms and the schedule, the tray icon, hiding to the tray and the quit
// command.
#include "controls/command_table.h"
#include "controls/menu_table.h"
#include "mainwnd/dock_slide.h"
#include "mainwnd/gfx_out_bar_ctrl.h"
#include "mainwnd/tray_icon.h"
#include "mainwnd/tray_presence.h"
#include "platform/idle_time.h"
#include "platform/message_window.h"
#include "platform/program_shortcut.h"
#include "platform/win_types.h"
#include "plugins/module_site_host.h"
#include "plugins/plugin_list.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class CBackgroundFetch;
class RootHost;
class CBuddyPanelDlg;
class CSettings;
class ShellServices;
struct RememberedWidth;
class CGroupPanelDlg;
class CUpdateNoticeDlg;
class CWebPaneDlg;
struct UpgradeFindings;
class CSearchBarDlg;
struct BuddyRecord;
struct PluginSendResult;
struct PluginPanelLinks;
class MainWindowTray;
class TrayHost;
class CUnreadBoxDlg;
class CByteBuffer;
class CScheduleKeeper;
class CSchedulePanelDlg;
class QIcon;
class QMenu;
class QScreen;

// A rectangle in screen coordinates.
struct WindowRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

constexpr UINT WM_HIDE_TO_TRAY = WM_USER + 116;
constexpr UINT ID_APP_QUIT = 32809;          // the tray menu's quit command
constexpr UINT ID_SHOW_MAIN_WINDOW = 32771;  // the tray menu's open command
constexpr UINT ID_TRANSFER_MONITOR = 33080;  // "文件传送监视(&F)"
constexpr UINT ID_DAY_PLAN = 33077;          // "今日安排记事"
constexpr UINT ID_PLUGIN_MANAGER = 33174;    // "插件设置及管理"
constexpr UINT_PTR kTrayWatchTimer = 0x129;
constexpr UINT kTrayWatchMs = 1000;
constexpr UINT_PTR kVersionCheckTimer = 6;   // once, 30 s after start
constexpr UINT_PTR kWebNoticeTimer = 0x116;  // once, 40 s after start
constexpr UINT_PTR kIdleCheckTimer = 0x128;  // every minute while the automatic away status is on
constexpr UINT_PTR kDockTrackingTimer = 1;   // every 200 ms while a docked window is slid out
constexpr UINT_PTR kDockSlideTimer = 2;      // one step of a slide every 5 ms
constexpr int kMinWindowWidth = 210;  // the least size the user can give the window
constexpr int kMinWindowHeight = 300;
constexpr int kDockEdgeWidth = 2;   // the frame's edge, kept above the top of the screen when docked
constexpr int kDockFrameWidth = 4;  // the strip of a window slid away at an edge that stays visible
// The user status commands: online, the eight away statuses, invisible.
constexpr UINT ID_STATUS_ONLINE = 33126;
constexpr UINT ID_STATUS_FIRST_AWAY = 33127;
constexpr UINT ID_STATUS_INVISIBLE = 33135;
constexpr int kFolderBarTop = 22;  // the search strip's height above the folder bar
// The four global hot keys, in the order of the settings' key pairs: open the oldest unread message,
// the boss key, chat with the most recent contact, screen capture.
constexpr int kUnreadHotKey = 0x2006;
constexpr int kBossHotKey = 0x2005;
constexpr int kRecentContactHotKey = 0x2004;
constexpr int kCaptureHotKey = 0x2003;
constexpr int kHotKeyIds[4] = {kUnreadHotKey, kBossHotKey, kRecentContactHotKey, kCaptureHotKey};
// A chat window's screen-capture command.
constexpr UINT ID_CHAT_CAPTURE = 1027;

// The boss key has hidden the program's windows (they come back at the next press).
extern BOOL g_bBossKeyHidden;
// From the upgrade check: what it found (wParam: the UpgradeFindings, valid during the call).
constexpr UINT WM_UPGRADE_FINDINGS = WM_USER + 300;
// From the upgrade check: a notice for the buddy panel's popup, as one text whose pieces are joined by
// "|#*#|" (wParam: the text, valid during the call).
constexpr UINT WM_UPGRADE_POPUP_NOTICE = WM_USER + 301;
// From the web-notice fetch: the local notice page was replaced.
constexpr UINT WM_WEB_NOTICE_READY = WM_USER + 302;

class CMainDlg : public QWidget, public MessageWindow {
public:
    // A main window around the panel the shell made over its engine (tests use their own tray).
    explicit CMainDlg(std::unique_ptr<CBuddyPanelDlg> panel, std::unique_ptr<TrayShell> trayShell = nullptr,
                      QWidget* parent = nullptr);
    ~CMainDlg() override;

    // Creates the window (WM_CREATE adds the tray icon), the folder bar with its folders, places the
    // window and shows it unless it starts hidden.
    BOOL OnInitDialog();
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Op 0 shows the hidden tray icon again, op 1 sets the tray tip and/or the icon (null: keep),
    // op 2 removes the tray icon (main_dlg_tray.cpp).
    BOOL TrayCommand(int op, const QIcon* icon, const char* tip);
    // Alternates the tray icon with the message icon; reset starts with the message icon.
    void BlinkTrayIcon(BOOL reset);
    // While messages wait and no tray shows them, the taskbar entry asks for attention.
    void MarkWaitingMessages(bool waiting);
    MainWindowTray& Tray() const { return *m_pTray; }
    // The unread box above the tray (made with the window) and showing it with the first waiting
    // windows (main_dlg_unread.cpp).
    // The box opens above the tray's corner, or under the given point of the screen.
    CUnreadBoxDlg& UnreadBox() const { return *m_pUnreadBox; }
    void ShowUnreadBox(std::optional<QPoint> under = std::nullopt);
    // TRUE while the window is slid away at a screen edge.
    BOOL IsHiddenAtEdge() const;

    CBuddyPanelDlg* BuddyPanel() const { return m_pBuddyPanel.get(); }
    // What the window asks of the application: its panel's shell (main_dlg.cpp).
    ShellServices& Shell() const;
    // The window's width before a wide folder (the web pane, the schedule) widened it, and the edge
    // that stayed (web_pane_width.h); the buddy and group folders give it back. None while no wide
    // folder widened it.
    void RememberWidthBeforeWideFolder(int width, int side)
    {
        m_nWidthBeforeWideFolder = width;
        m_nWideFolderSide = side;
    }
    std::optional<RememberedWidth> WidthBeforeWideFolder() const;
    CScheduleKeeper* Schedule() const { return m_pSchedule.get(); }
    CSchedulePanelDlg* SchedulePanel() const { return m_pSchedulePanel; }
    CGfxOutBarCtrl& FolderBar() { return m_bar; }
    // The installed plug-ins (main_dlg_plugins.cpp). OnInitDialog loads them; a load releases those
    // loaded before and names the libraries left out in one message.
    void LoadPlugins();
    const CPluginList& Plugins() const { return m_plugins; }
    // A data set's image that a peer sent to a plug-in here (WM_PLUGIN_DATA), peer in network order.
    void OnPluginData(CByteBuffer& image, DWORD peerAddress);
    // The buddy panel's notice popup answers plug-in tips through the plug-ins' sites.
    void ConnectPluginTips();
    // The loaded plug-ins as the plug-in page and manager list them, and their folder (empty without
    // settings). OpenPluginManager runs the manager.
    PluginPanelLinks PluginLinks() const;
    std::string PluginFolderText() const;
    void OpenPluginManager();
    // The outcome of a plug-in's send (WM_PLUGIN_SEND_RESULT), raised on the sending plug-in's site.
    void OnPluginSendResult(const PluginSendResult& result);

    void HideToTray();
    void ShowFromTray();
    // The about box, from the window menu of the own caption (main_dlg_caption.cpp).
    void ShowAbout();

    // Where the idle check learns the time of the user's last input (tests put their own).
    using LastInputSource = std::function<BOOL(LASTINPUTINFO*)>;
    void SetLastInputSource(LastInputSource source) { m_lastInputSource = std::move(source); }
    // Switches to the chosen away status after the idle limit, and back online at the first check
    // after new input (main_dlg_idle.cpp).
    void CheckIdleStatus();
    // The idle check started or stopped, with the automatic away status forgotten.
    void SetIdleCheck(bool on);
    // One hot key again from its stored pair, after the settings changed it; a refusal is not told.
    void ReregisterHotKey(int pair);
    // Commands 33126 to 33135: the status index, the absence values, the invisible bit, the status
    // button's text, the status icon and the announcement to the network, saved when asked
    // (main_dlg_status.cpp).
    void SetUserStatus(UINT id, BOOL save = TRUE);

    // Menu commands and their item states, one table (main_dlg_commands.cpp). Commands without a row
    // in this window report themselves disabled.
    void OnCommand(UINT id);
    CommandState OnUpdateCommand(UINT id) const;
    // 33165 and 33166: a skin pack written from the settings, or read into them and shown at once
    // (src/mainwnd/main_dlg_skin_packs.cpp).
    void ExportSkinPack();
    void ImportSkinPack();
    // The settings kept as files (main_dlg_settings_files.cpp): 33093 and 33099 to 33103 back up the
    // registry's settings or one list of them (the kind of settings_backup.h; with the settings in the
    // XML file, 33093 saves a copy of that file), 33094 restores a backup;
    // 33139 and 33140 export and import memo groups and names as XML; 33152 puts a copy of the XML
    // settings file back.
    void RegisterSettingsFileCommands();
    void BackupSettings(int kind);
    void RestoreSettings();
    void ExportGroupsXml();
    void ImportGroupsXml();
    void RestoreXmlConfig();
    // 33137 and 33138: a launcher of the program on the desktop or in the applications menu
    // (src/mainwnd/main_dlg_shortcuts.cpp).
    void CreateShortcut(ShortcutPlace place);
    // The tray menu with the recent contacts filled in and its items' states set, and showing it at
    // the cursor (main_dlg_tray.cpp).
    std::unique_ptr<QMenu> MakeTrayMenu() const;
    void ShowTrayMenu();
    // While no tray icon is shown: appends the unread box (while messages wait), the tray menu as a
    // submenu and quit to a menu of the main window. The items carry their command ids in their data.
    void AddTrayCommandsWithoutTray(QMenu& menu);

    // The unread queue seen from the main window (main_dlg_unread.cpp): opens the oldest waiting
    // window, and takes a chat window out of the queue when it shows itself.
    void OpenFirstPendingWindow();
    void ShowPendingChat(QWidget* chatWnd);
    // Opens (show) or dismisses one window of the unread queue and takes it out of the queue; an
    // unseen sender's window is made first. Nothing happens for a window that is not queued.
    void OpenPendingWindow(QObject* window, BOOL show, BOOL hideBox);

    // The hot keys' actions (main_dlg_hot_keys.cpp): the chat with the first recent contact online,
    // the screen capture of the active chat window, and the boss key, which hides every shown window
    // of the program and the tray icon, or with restore shows them again, the last hidden first.
    void ChatWithRecentContact();
    void CaptureForActiveWindow();
    void ToggleBossKey(BOOL restore);

    // --- Search bar, status menu and commands (main window, part 2) ---
    // The search bar across the top (dialog 111); null before OnInitDialog.
    CSearchBarDlg* SearchBar() const { return m_pSearchBar.get(); }
    // The group folder, while the folder bar holds it.
    CGroupPanelDlg* GroupPanel() const { return m_pGroupPanel; }
    // The status menu at a screen point, its commands coming to this window.
    void ShowStatusMenu(int x, int y);
    // The status button's text for the current status: "在线▼", "隐身▼" or the away status's name.
    std::string StatusButtonText() const;
    // --- end of main window, part 2 ---

    // Docking (main_dlg_dock.cpp): the dock edge with the height before a side dock, the slide's
    // direction (TRUE towards the edge) and end, the cursor tracking while slid out, and the flag
    // that keeps a window shown from the tray out until the cursor has entered it once.
    DockState m_dock;
    BOOL m_bSlideHide = FALSE;
    BOOL m_bSlideFinished = TRUE;
    BOOL m_bTracking = FALSE;
    BOOL m_bStayShown = FALSE;
    // Brings a window that sits beyond the screens it has now back where the user can reach it.
    void KeepReachable();
    // Takes the window off its edge, with its height before a side dock, inside the work area.
    void UndockInPlace();
    // Docking switched on or off: a docked window comes off its edge when it goes off, and while it
    // is on the window is at least 200 x 400.
    void OnAutoHideChanged();
    void OnTrackingTimer();
    void OnSlideTimer();
    void OnCursorTouchedWindow();
    // The frame's rectangle and moves relative to the window's screen.
    DockRect FrameRectOnScreen() const;
    void MoveFrameTo(const DockRect& r);

    WindowRect m_rcLastWindow;
    BOOL m_bHiddenToTray = FALSE;
    BOOL m_bAutoAway = FALSE;  // the idle check has switched to an away status
    BOOL m_bCaptureBusy = FALSE;

    // The new-version notice while one was shown; made anew for each announcement.
    CUpdateNoticeDlg* UpdateNotice() const { return m_pUpdateNotice.get(); }
    CWebPaneDlg* WebPane() const { return m_pWebPane; }

protected:
    // The version notices and the web notice (main_dlg_web_checks.cpp): the upgrade check and the
    // web-notice fetch on worker threads, and the notice of a newer version on the LAN.
    virtual void StartUpgradeCheck();
    virtual void StartWebNotice();
    virtual void ShowLanVersionNotice(const std::string& text, const BuddyRecord& buddy);

    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int OnCreate();
    // This window's own caption, while the windows draw theirs (main_dlg_caption.cpp).
    void SetUpOwnCaption();
    // Places the search bar and the folder bar in the client area.
    void LayOutBars();
    // Once the tray icon is there, the window leaves the taskbar; when the tray goes, it comes back.
    void UseTrayInsteadOfTaskbar();
    void UseTaskbarInsteadOfTray();
    // Follows the desktop's tray as it comes and goes.
    void WatchTray();
    void CreateFolders();
    // Whether the window starts hidden in the tray, by how the program was started.
    BOOL StartsHidden() const;
    void PlaceWindow(BOOL hidden);
    // Puts the window slid away at the stored dock edge, leaving a strip of the frame visible.
    void ApplyDockAtStart();
    BOOL AutoHideOn() const;
    QScreen* DockScreenOf() const;
    // The window's screen in the docking rules' terms; origin gets its top-left corner.
    DockScreen MeasureDockScreen(QPoint* origin) const;
    // A drag has ended: docks at an edge near the cursor, or undocks away from the edges.
    void OnMoveSettled();
    void MoveItself(const DockRect& r);
    BOOL IsUserMove() const;
    // Every move of the frame: the window manager's answer to the program's own move, or a drag.
    void OnFrameMoved();
    // The window has just placed itself: what the window manager reports soon after is no drag.
    void NoteOwnMove();
    void StartTracking();
    void StopTracking();
    void StartSlide(BOOL hide);
    void SlideOutFromTray();
    void WatchScreens();
    void RecordWindowRect();
    // Registers the settings' hot keys (main_dlg_hot_keys.cpp); a pair of zeros unregisters its id.
    void RegisterHotKeys();
    void OnHotKey(WPARAM id);
    // Starts the timers of the version check, the web notice and the idle check that the settings
    // ask for (main_dlg_timers.cpp).
    void StartTimers();

    void OnTimer(UINT_PTR id);
    void OnVersionCheckTimer();
    // Adds the upgrade check's notice to the buddy panel's popup (main_dlg_timers.cpp).
    void OnUpgradePopupNotice(const char* pieces);
    // Today's messages, the chat-window links and the new-version notice of an upgrade check.
    void OnUpgradeFindings(const UpgradeFindings& found);
    void ShowUpdateNotice(const std::string& address, const std::string& text, int lanMode, DWORD peer);

    void RegisterCommands();
    CommandTable m_commands;
    CGfxOutBarCtrl m_bar;
    std::unique_ptr<CBuddyPanelDlg> m_pBuddyPanel;
    // The engine's own pointer, borrowed writable: the window edits the status, the skin packs, the
    // plug-in list and the schedule, and restores and imports the settings.
    CSettings* const& m_settings;
    std::unique_ptr<CSearchBarDlg> m_pSearchBar;
    // A child of the folder bar, so it outlives the buddy panel, whose group views reach its tree.
    CGroupPanelDlg* m_pGroupPanel = nullptr;
    // A child of the folder bar over the keeper's tables.
    CSchedulePanelDlg* m_pSchedulePanel = nullptr;
    // A child of the folder bar; a folder only when the settings ask for the forum folder.
    CWebPaneDlg* m_pWebPane = nullptr;
    int m_nWidthBeforeWideFolder = -1;
    int m_nWideFolderSide = 0;  // 0 the left edge moved, 1 the right
    // The schedule's tables, reminder check and reminder notices, which the panel shows.
    std::unique_ptr<CScheduleKeeper> m_pSchedule;
    std::unique_ptr<TrayHost> m_pTrayHost;
    std::unique_ptr<MainWindowTray> m_pTray;
    std::unique_ptr<CUnreadBoxDlg> m_pUnreadBox;
    // After the buddy panel, so the plug-ins are released (Uninit first) while its engine still runs.
    std::unique_ptr<RootHost> m_pRootHost;
    std::unique_ptr<ModuleSiteHost> m_pPluginSiteHost;
    CPluginList m_plugins;
    LastInputSource m_lastInputSource = GetLastInputInfo;
    BOOL m_bMovingItself = FALSE;
    QPoint m_ownFramePosition;  // where the window last moved itself: the echo of that is no drag
    QTimer m_dropCheck;
    QTimer m_ownMoveEcho;  // runs for a moment after each move of the program's own
    std::unique_ptr<CUpdateNoticeDlg> m_pUpdateNotice;
    std::unique_ptr<CBackgroundFetch> m_pUpgradeFetch;
    std::unique_ptr<CBackgroundFetch> m_pNoticeFetch;
};

// What the tray's clicks reach in this main window (main_dlg_tray.cpp).
std::unique_ptr<TrayHost> MakeMainDlgTrayHost(CMainDlg& window);
