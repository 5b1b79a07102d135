#include "mainwnd/main_window_tray.h"

#include "common/settings.h"
#include "controls/app_settings.h"
#include "controls/artwork.h"
#include "net/message_commands.h"
#include "platform/message_window.h"
#include "platform/text_encoding.h"

#include <QPixmap>

int g_nTrayBlinkCount = 0;

namespace {

// The icon file named in the settings when it can be read, else the resource icon (drawn for the
// small size and for trays that show it larger).
QIcon LoadTrayIcon(const char* file, UINT resourceId)
{
    if (file != nullptr && file[0] != '\0') {
        const QPixmap picture(GbkToQString(file));
        if (!picture.isNull()) return QIcon(picture);
    }
    return LoadIconResourceSizes(resourceId);
}

}  // namespace

MainWindowTray::MainWindowTray(TrayHost& host, std::unique_ptr<TrayShell> shell)
    : m_trayIcon(std::move(shell)), m_host(host)
{
    LoadTrayIcons();
}

BOOL MainWindowTray::AddIcon(HWND mainWindow)
{
    m_mainWindow = mainWindow;
    return m_trayIcon.Create(mainWindow, WM_TRAY_NOTIFY, TRAY_ICON_TIP, m_normalIcon, TRAY_ICON_ID);
}

BOOL MainWindowTray::TrayCommand(int op, const QIcon& icon, const char* tip)
{
    switch (op) {
        case 0:
            m_trayIcon.ShowAgain();
            return TRUE;
        case 1:
            return m_trayIcon.Modify(icon, tip);
        case 2:
            m_trayIcon.Remove();
            return TRUE;
        default:
            return TRUE;
    }
}

void MainWindowTray::SetTrayIcon(const QIcon& icon)
{
    TrayCommand(1, icon, nullptr);
}

void MainWindowTray::BlinkTrayIcon(BOOL reset)
{
    const int n = reset ? 0 : g_nTrayBlinkCount;
    g_nTrayBlinkCount = n + 1;
    const QIcon& waiting = m_pendingIcon.isNull() ? m_messageIcon : m_pendingIcon;
    SetTrayIcon(n % 2 == 0 ? waiting : m_currentIcon);
}

void MainWindowTray::LoadTrayIcons()
{
    const CSettings* settings = AppSettings();
    m_normalIcon = LoadTrayIcon(settings ? settings->ICON_STR : nullptr, IDI_TRAY_NORMAL);
    m_awayIcon = LoadTrayIcon(settings ? settings->REVICON_STR : nullptr, IDI_TRAY_AWAY);
    m_invisibleIcon = LoadTrayIcon(settings ? settings->ICONNOVISIBLE_STR : nullptr, IDI_TRAY_INVISIBLE);
    m_messageIcon = LoadTrayIcon(settings ? settings->MSGICON_STR : nullptr, IDI_TRAY_MESSAGE);
    if (m_currentIcon.isNull()) m_currentIcon = m_normalIcon;
}

void MainWindowTray::UpdateStatusIcon(BOOL setCurrent, BOOL apply, BOOL reload)
{
    const CSettings* settings = AppSettings();
    if (settings == nullptr) return;
    if (reload) LoadTrayIcons();
    const QIcon& status = (settings->StatusValue & kStatusInvisible) ? m_invisibleIcon
                          : settings->ABSENCECHECK_STR               ? m_awayIcon
                                                                     : m_normalIcon;
    if (apply) SetTrayIcon(status);
    if (setCurrent) m_currentIcon = status;
}

// A single click opens the oldest unread message, else (with LButtonIconOpen) the main window, which
// otherwise opens on a double click.
LRESULT MainWindowTray::OnTrayNotify(WPARAM, LPARAM mouseMessage)
{
    const CSettings* settings = AppSettings();
    switch (mouseMessage) {
        case WM_LBUTTONDBLCLK:
            if (settings != nullptr && !settings->LButtonIconOpen)
                ::SendMessage(m_mainWindow, WM_SHOW_MAIN_WINDOW, 0, 0);
            break;
        case WM_LBUTTONUP:
            if (!m_host.HasBuddyPanelWindow()) break;
            if (m_host.PendingWindowCount() > 0)
                m_host.OpenFirstPendingWindow();
            else if (settings != nullptr && settings->LButtonIconOpen)
                ::SendMessage(m_mainWindow, WM_SHOW_MAIN_WINDOW, 0, 0);
            break;
        case WM_RBUTTONUP:
            m_host.ShowTrayMenu();
            break;
        case WM_MOUSEMOVE:
            if (m_host.HasBuddyPanelWindow() && settings != nullptr && settings->ShowRecvMsgBox &&
                m_host.PendingWindowCount() > 0)
                m_host.ShowUnreadBox();
            break;
        default:
            break;
    }
    return 0;
}
