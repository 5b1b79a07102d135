#include "mainwnd/main_dlg.h"

#include "calendar/schedule_keeper.h"
#include "calendar/schedule_settings_sections.h"
#include "calendar/schedule_texts.h"
#include "calendar/tk_calendar.h"
#include "chat/chat_dlg.h"
#include "common/settings.h"
#include "common/settings_links.h"
#include "controls/artwork.h"
#include "controls/notice_popup_dlg.h"
#include "controls/skinned_caption.h"
#include "desktop/hot_keys.h"
#include "desktop/window_opacity.h"
#include "groups/group_panel_dlg.h"
#include "mainwnd/background_fetch.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/group_panel_opening.h"
#include "mainwnd/help_text.h"
#include "mainwnd/main_window_root_host.h"
#include "mainwnd/main_window_tray.h"
#include "mainwnd/schedule_folder_caption.h"
#include "mainwnd/schedule_panel_opening.h"
#include "mainwnd/search_bar_dlg.h"
#include "mainwnd/shell_services.h"
#include "mainwnd/tk_folder_bar.h"
#include "mainwnd/unread_box_dlg.h"
#include "mainwnd/update_notice_dlg.h"
#include "mainwnd/upgrade_check.h"
#include "mainwnd/web_pane_dlg.h"
#include "mainwnd/web_pane_width.h"
#include "mainwnd/windows_above_main.h"
#include "net/message_commands.h"
#include "net/msg_engine.h"
#include "platform/date_time.h"
#include "platform/text_encoding.h"
#include "plugins/data_listen_socket.h"
#include "plugins/plugin_data_sender.h"
#include "plugins/tk_root.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <map>
#include <string>

namespace {

constexpr const char* kBuddyFolderCaption = "Tovik(在线人数)";
constexpr const char* kGroupFolderCaption = "群 聊 天 室";
constexpr DWORD kFolderBarFlags = 0x180;
constexpr UINT kFolderBarId = 134;
constexpr int kDropCheckMs = 150;  // a move with no move after it for this long ends a drag
constexpr int kOwnMoveEchoMs = 500;  // moves reported this soon after one of the program's are its own

// The schedule folder names today's note and reminders, as the settings hold them.
std::string TodaysScheduleCaption()
{
    std::map<std::string, std::string> reminders, notes;
    const SettingsLinks& links = GetSettingsLinks();
    if (links.scheduleMaps) links.scheduleMaps(reminders, notes);  // untouched when none were loaded
    const DateTime today = DateTime::Now();
    return ScheduleFolderCaption(notes, reminders, MakeDayKey(today.year, today.month, today.day));
}

}  // namespace

CMainDlg::CMainDlg(std::unique_ptr<CBuddyPanelDlg> panel, std::unique_ptr<TrayShell> trayShell,
                   QWidget* parent)
    : QWidget(parent),
      m_pBuddyPanel(std::move(panel)),
      m_settings(m_pBuddyPanel->Engine().EditSettings()),
      m_pTrayHost(MakeMainDlgTrayHost(*this)),
      m_pTray(std::make_unique<MainWindowTray>(*m_pTrayHost, std::move(trayShell))),
      m_pUnreadBox(std::make_unique<CUnreadBoxDlg>(this))
{
    setMinimumSize(kMinWindowWidth, kMinWindowHeight);
    RegisterCommands();
    m_dropCheck.setSingleShot(true);
    m_dropCheck.setInterval(kDropCheckMs);
    connect(&m_dropCheck, &QTimer::timeout, this, [this] { OnMoveSettled(); });
    m_ownMoveEcho.setSingleShot(true);
    m_ownMoveEcho.setInterval(kOwnMoveEchoMs);
}

CMainDlg::~CMainDlg()
{
    DestroyWindow();
}

std::optional<RememberedWidth> CMainDlg::WidthBeforeWideFolder() const
{
    if (m_nWidthBeforeWideFolder < kMinRememberedWidth) return std::nullopt;
    return RememberedWidth{m_nWidthBeforeWideFolder, m_nWideFolderSide};
}

ShellServices& CMainDlg::Shell() const
{
    return m_pBuddyPanel != nullptr ? m_pBuddyPanel->Shell() : NoShell();
}

LRESULT CMainDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        case WM_CREATE:
            return OnCreate();
        case WM_DESTROY:
            SetCalendarScheduleAccess({});
            SetFolderBarWindow(nullptr);
            TakeBackPluginFolders(m_bar);
            ConnectPluginDataChannel(nullptr, nullptr);
            ConnectPluginSendResults(nullptr);
            UnregisterHotKey(GetSafeHwnd(), kUnreadHotKey);
            m_pTray->TrayCommand(2, QIcon(), nullptr);
            return 0;
        case WM_HOTKEY:
            OnHotKey(wParam);
            return 0;
        case WM_PLUGIN_DATA:
            OnPluginData(*reinterpret_cast<CByteBuffer*>(wParam), static_cast<DWORD>(lParam));
            return 0;
        case WM_PLUGIN_SEND_RESULT:
            OnPluginSendResult(*reinterpret_cast<const PluginSendResult*>(wParam));
            return 0;
        case WM_TIMER:
            OnTimer(wParam);
            return 0;
        case WM_TRAY_NOTIFY:
            return m_pTray->OnTrayNotify(wParam, lParam);
        case WM_HIDE_TO_TRAY:
            HideToTray();
            return 0;
        case WM_SHOW_MAIN_WINDOW:
            ShowFromTray();
            return 0;
        case WM_UPGRADE_POPUP_NOTICE:
            OnUpgradePopupNotice(reinterpret_cast<const char*>(wParam));
            return 0;
        case WM_UPGRADE_FINDINGS:
            if (wParam != 0) OnUpgradeFindings(*reinterpret_cast<const UpgradeFindings*>(wParam));
            return 0;
        case WM_WEB_NOTICE_READY:
            // The fetch thread waits here, so the open windows are walked on this thread alone.
            Shell().NoticePageWritten();
            return 0;
        case WM_COMMAND:
            OnCommand(wParam & 0xFFFF);
            return 0;
        default:
            return MessageWindow::WindowProc(message, wParam, lParam);
    }
}

int CMainDlg::OnCreate()
{
    // Without a tray yet (the desktop is still starting, or it has none) the icon is added once it
    // appears; until then, and whenever the tray goes away, the taskbar entry stands for the program.
    if (m_pTray->AddIcon(GetSafeHwnd())) UseTrayInsteadOfTaskbar();
    SetTimer(kTrayWatchTimer, kTrayWatchMs);
    return 0;
}

void CMainDlg::UseTrayInsteadOfTaskbar()
{
    // A tool window has no taskbar entry: only right while the tray icon brings the window back.
    // Changing the kind of a shown window hides it, so it is shown again as it was.
    const bool shown = isVisible();
    setWindowFlag(Qt::Tool, true);
    if (shown) show();
    NoteOwnMove();  // the window comes back where it was: no drag to dock or undock
}

void CMainDlg::UseTaskbarInsteadOfTray()
{
    // A window put away in the tray waits minimised on the taskbar, as it does on a desktop without one.
    const bool inTray = m_bHiddenToTray;
    const bool shown = isVisible();
    setWindowFlag(Qt::Tool, false);
    if (inTray) {
        m_bHiddenToTray = FALSE;
        showMinimized();
    } else if (shown) {
        show();
    }
    NoteOwnMove();
}

void CMainDlg::WatchTray()
{
    const CTrayIcon& icon = m_pTray->m_trayIcon;
    const TrayStep step = NextTrayStep({.trayAvailable = icon.TrayAvailable() != FALSE,
                                        .iconAdded = icon.IsAdded() != FALSE,
                                        .iconPutAway = icon.IsHidden() != FALSE,
                                        .windowMinimised = isMinimized()});
    switch (step) {
        case TrayStep::kAddIcon:
        case TrayStep::kAddIconAndPutAway:
            if (!m_pTray->AddIcon(GetSafeHwnd())) return;
            UseTrayInsteadOfTaskbar();
            if (step == TrayStep::kAddIconAndPutAway) HideToTray();
            return;
        case TrayStep::kLeaveTray:
            m_pTray->TrayCommand(2, QIcon(), nullptr);
            UseTaskbarInsteadOfTray();
            return;
        case TrayStep::kNone:
            return;
    }
}

BOOL CMainDlg::OnInitDialog()
{
    CreateWindowHandle();
    setWindowIcon(LoadIconResourceSizes(IDI_TRAY_NORMAL));
    setWindowTitle(GbkToQString(std::string(kProgramDisplayName) + "(" + kProgramShortName + ")---局域网即时通讯"));
    resize(260, 560);
    CreateFolders();
    SetUpOwnCaption();
    LayOutBars();
    LoadPlugins();

    const CSettings* settings = m_settings;
    m_dock.edge = settings != nullptr ? settings->HideMode : 0;
    const BOOL hidden = StartsHidden();
    PlaceWindow(hidden);
    RegisterHotKeys();
    Shell().SetMainWindow(this);
    SetFolderBarWindow(this);
    Shell().RegisterOpacityWindow(OpacityKind::kMain, this);
    SetChatConfirmationWindow(GetSafeHwnd());
    // The window is slid away only where it slides out again on its own.
    if (settings != nullptr && settings->AutoHideWnd != 0) ApplyDockAtStart();
    OnAutoHideChanged();
    WatchScreens();
    if (settings != nullptr && (settings->StatusValue & kStatusInvisible) != 0)
        m_pTray->UpdateStatusIcon(TRUE, TRUE, FALSE);
    // Put away at the start: into the tray, or minimised on the taskbar while there is none.
    if (hidden) HideToTray();
    StartTimers();
    if (settings != nullptr) ApplyOpacityPercent(this, settings->MainOpacity);
    return TRUE;
}

void CMainDlg::CreateFolders()
{
    m_bar.Create(WS_CHILD | WS_VISIBLE, RECT{}, this, kFolderBarId, kFolderBarFlags);
    m_bar.SetOwner(GetSafeHwnd());
    m_bar.m_onFolderClicked = [this](int oldFolder, int newFolder) {
        if (CTKRoot* root = Shell().PluginRoot()) root->FireOnFolderBarChange(oldFolder, newFolder);
    };
    m_bar.m_animationDelay = 1;
    m_bar.SetAnimationTickCount(200);
    m_bar.SetFolderColors(0xE5B88F, 0xFAECD9, 0xFFFBDD, 0xFFFBDD);
    if (const CSettings* settings = m_settings)
        m_bar.SetFolderColors(settings->MainBarFrameColor, settings->MainBarLeftTopColor,
                              settings->MainBarRightBtmColor, settings->MainBarRightBtm2Color);

    m_pBuddyPanel->setParent(&m_bar);
    m_pBuddyPanel->hide();
    m_pBuddyPanel->m_pMainDlg = this;
    // WM_CREATE starts the engine: socket notification and the entry broadcast.
    m_pBuddyPanel->CreateWindowHandle();
    m_pBuddyPanel->OnInitDialog();
    m_bar.AddFolderBar(kBuddyFolderCaption, m_pBuddyPanel.get());
    m_pGroupPanel = new CGroupPanelDlg(GroupPanelLinksOf(*m_pBuddyPanel, this), &m_bar);
    m_pGroupPanel->hide();
    m_pGroupPanel->OnInitDialog();
    m_bar.AddFolderBar(kGroupFolderCaption, m_pGroupPanel);
    m_pSchedule = std::make_unique<CScheduleKeeper>(
        m_settings, ScheduleBookLinks{AttachScheduleBook, DetachScheduleBook});
    m_pSchedule->Start();
    Shell().RegisterOpacityWindow(OpacityKind::kNotice, m_pSchedule->NoticePopup());
    m_pSchedulePanel =
        new CSchedulePanelDlg(m_pSchedule->Book(), SchedulePanelLinksOf(*this, m_settings), &m_bar);
    m_pSchedulePanel->hide();
    m_pSchedulePanel->OnInitDialog();
    m_bar.AddFolderBar(TodaysScheduleCaption().c_str(), m_pSchedulePanel);
    SetCalendarScheduleAccess({&m_pSchedule->Book(), [panel = m_pSchedulePanel](int year, int month, int day) {
                                   panel->GoToDate(year, month, day);
                               }});
    const CSettings* settings = m_settings;
    m_pWebPane = new CWebPaneDlg(settings,
                                 WebPaneLinks{this, [settings] { return settings != nullptr && settings->WndTopMost != 0; },
                                              [this](int width, int side) { RememberWidthBeforeWideFolder(width, side); }},
                                 &m_bar);
    m_pWebPane->hide();
    // A forum folder with no address to show would stay empty: it comes only with one.
    if (settings != nullptr && settings->ShowBbsBar != 0 && !WebPaneAddress(settings).empty())
        m_bar.AddFolderBar(WebPaneCaption(settings).c_str(), m_pWebPane);
    m_bar.SetSelFolder(0);

    m_pSearchBar = std::make_unique<CSearchBarDlg>();
    m_pSearchBar->m_pPanel = m_pBuddyPanel.get();
    m_pSearchBar->Create(this);
    m_pSearchBar->show();
}

void CMainDlg::LayOutBars()
{
    const QRect client = ClientRectOf(*this);
    if (m_pSearchBar != nullptr)
        m_pSearchBar->setGeometry(client.left(), client.top(), client.width(), kFolderBarTop);
    if (m_bar.GetSafeHwnd() != nullptr)
        m_bar.setGeometry(client.left(), client.top() + kFolderBarTop, client.width(), client.height() - kFolderBarTop);
}

BOOL CMainDlg::StartsHidden() const
{
    const CSettings* settings = m_settings;
    if (settings == nullptr) return FALSE;
    return Shell().AutoStarted() ? settings->StartAutoMin != 0 : settings->DbClickAutoMin != 0;
}

void CMainDlg::PlaceWindow(BOOL hidden)
{
    const CSettings* settings = m_settings;
    int left = settings != nullptr ? settings->WndLeft : -1;
    int top = settings != nullptr ? settings->WndTop : -1;
    int w = settings != nullptr ? settings->WndWidth : -1;
    int h = settings != nullptr ? settings->WndHeight : -1;
    const QRect work = screen()->availableGeometry();
    const int ownWidth = width();
    const int ownHeight = height();
    const int centredTop = work.top() + (work.height() - ownHeight) / 2;
    // A dock edge places the window only where it is applied, with auto-hide on.
    const BOOL docked = m_dock.edge != kDockNone && settings != nullptr && settings->AutoHideWnd != 0;
    if (left < 0 && !docked) left = work.right() + 1 - ownWidth, w = ownWidth;
    if (top < 0 && !docked) top = centredTop, h = ownHeight;
    if (w < 0) w = ownWidth;
    if (h < 0) h = ownHeight;
    if (left + w > work.width() && !docked) left = work.right() + 1 - ownWidth, w = ownWidth;
    if (top + h > work.height() && !docked) top = centredTop, h = ownHeight;
    setGeometry(left, top, w, h);
    NoteOwnMove();
    if (settings != nullptr && settings->WndTopMost != 0) {
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
        LetOpenedWindowsAboveMain(this);
    }
    setVisible(!hidden);
    RecordWindowRect();
}

void CMainDlg::HideToTray()
{
    // Without a tray icon to come back from (a desktop with no tray), the window stays on the
    // taskbar, minimised.
    if (!m_pTray->m_trayIcon.IsAdded()) {
        if (!isMinimized()) showMinimized();
        return;
    }
    m_bHiddenToTray = TRUE;
    hide();
    if (m_pWebPane != nullptr) m_pWebPane->BlankOnHide();
}

void CMainDlg::ShowFromTray()
{
    m_bHiddenToTray = FALSE;
    showNormal();
    raise();
    activateWindow();
    if (m_bSlideHide && m_bSlideFinished) {
        // Slid away: out of the edge with docking on; without it, back where the user can reach it.
        if (AutoHideOn())
            SlideOutFromTray();
        else
            UndockInPlace();
    }
    if (m_pWebPane != nullptr) m_pWebPane->RestoreAfterShow();
}

void CMainDlg::RecordWindowRect()
{
    if (m_bSlideHide) return;
    const QRect frame = frameGeometry();
    m_rcLastWindow = WindowRect{frame.left(), frame.top(), frame.right() + 1, frame.bottom() + 1};
}

void CMainDlg::closeEvent(QCloseEvent* event)
{
    // Closing hides to the tray; only the quit command ends the program.
    event->ignore();
    HideToTray();
}

void CMainDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayOutBars();
    RecordWindowRect();
}

void CMainDlg::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    RecordWindowRect();
    OnFrameMoved();
}

void CMainDlg::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    OnCursorTouchedWindow();
}

void CMainDlg::WatchScreens()
{
    // A screen that changes size or goes away may leave the window beyond every screen.
    const auto recheck = [this] { QTimer::singleShot(0, this, [this] { KeepReachable(); }); };
    connect(qApp, &QGuiApplication::screenRemoved, this, recheck);
    for (QScreen* each : QGuiApplication::screens()) {
        connect(each, &QScreen::geometryChanged, this, recheck);
        connect(each, &QScreen::availableGeometryChanged, this, recheck);
    }
    connect(qApp, &QGuiApplication::screenAdded, this, [this, recheck](QScreen* added) {
        connect(added, &QScreen::geometryChanged, this, recheck);
        connect(added, &QScreen::availableGeometryChanged, this, recheck);
    });
}

void CMainDlg::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Minimising hides to the tray, as the close button does.
    if (event->type() == QEvent::WindowStateChange && isMinimized()) PostMessage(WM_HIDE_TO_TRAY);
}
