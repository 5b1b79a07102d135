#pragma once
// The main window's side of its tray icon: the four status icons and the current one, the blinking
// while messages wait unread, and what clicks on the icon do.
#include "mainwnd/tray_icon.h"
#include "platform/win_types.h"

#include <QIcon>

#include <memory>

constexpr UINT WM_TRAY_NOTIFY = WM_USER + 101;       // the icon's callback: lParam the mouse message
constexpr UINT WM_SHOW_MAIN_WINDOW = WM_USER + 117;  // shows the main window from the tray
constexpr UINT TRAY_ICON_ID = 142;
constexpr const char* TRAY_ICON_TIP = "Tovik";

// Icon resources of the four states.
constexpr UINT IDI_TRAY_NORMAL = 128;  // the application icon
constexpr UINT IDI_TRAY_AWAY = 158;
constexpr UINT IDI_TRAY_INVISIBLE = 262;
constexpr UINT IDI_TRAY_MESSAGE = 157;

// Alternates the shown icon while messages wait: even counts show the message icon.
extern int g_nTrayBlinkCount;

// What the icon's clicks need of the rest of the main window.
class TrayHost {
public:
    virtual ~TrayHost() = default;
    virtual BOOL HasBuddyPanelWindow() const = 0;
    virtual int PendingWindowCount() const = 0;  // windows waiting in the unread queue
    virtual void OpenFirstPendingWindow() = 0;
    virtual void ShowTrayMenu() = 0;
    // Shows the unread box with the first waiting windows, unless it is already shown.
    virtual void ShowUnreadBox() = 0;
};

class MainWindowTray {
public:
    // Loads the icons; without a shell the desktop's tray is used.
    explicit MainWindowTray(TrayHost& host, std::unique_ptr<TrayShell> shell = nullptr);

    // Adds the icon for the main window with the normal icon and the tip "Tovik"; FALSE while the
    // desktop has no tray (the main window then tries again every 2 seconds).
    BOOL AddIcon(HWND mainWindow);

    // 0 shows the icon again after Hide, 1 changes icon and/or tip (its result is returned), 2
    // removes it; other ops do nothing. TRUE except for a failed change.
    BOOL TrayCommand(int op, const QIcon& icon, const char* tip);
    // The icon only; the tip stays.
    void SetTrayIcon(const QIcon& icon);
    // Reset starts with the pending icon (the first waiting sender's head image, else the message
    // icon); each later call alternates with the current icon.
    void BlinkTrayIcon(BOOL reset);
    // The head image of the first waiting window; a null icon falls back to the message icon.
    void SetPendingIcon(const QIcon& icon) { m_pendingIcon = icon; }
    // The four icons from the files the settings name, else from the resources; the normal icon
    // becomes current when there is none yet.
    void LoadTrayIcons();
    // The status icon: invisible, else away, else normal. Apply shows it, setCurrent makes it the
    // current icon, reload loads the icons again first. Does nothing without settings.
    void UpdateStatusIcon(BOOL setCurrent, BOOL apply, BOOL reload);
    // The callback message of the icon.
    LRESULT OnTrayNotify(WPARAM id, LPARAM mouseMessage);

    CTrayIcon m_trayIcon;
    QIcon m_normalIcon;
    QIcon m_messageIcon;
    QIcon m_awayIcon;
    QIcon m_invisibleIcon;
    // The status icon, or the first waiting sender's icon while the unread queue blinks.
    QIcon m_currentIcon;
    QIcon m_pendingIcon;

private:
    TrayHost& m_host;
    HWND m_mainWindow = nullptr;
};
