#pragma once
// The program's icon in the desktop's notification area (a Qt system-tray icon, which speaks to
// StatusNotifier hosts and to X11 trays). Clicks on it reach the owner window as its callback
// message: wParam the icon's id, lParam WM_LBUTTONUP, WM_LBUTTONDBLCLK or WM_RBUTTONUP, and
// WM_MOUSEMOVE when the cursor arrives on the icon (only where the tray tells where the icon is).
#include "platform/win_types.h"

#include <QIcon>

#include <memory>

constexpr DWORD NIM_ADD = 0;
constexpr DWORD NIM_MODIFY = 1;
constexpr DWORD NIM_DELETE = 2;
constexpr UINT NIF_MESSAGE = 0x1;
constexpr UINT NIF_ICON = 0x2;
constexpr UINT NIF_TIP = 0x4;

struct NotifyIconData {
    HWND window = nullptr;  // the owner, which receives the callback message
    UINT id = 0;
    UINT flags = 0;  // which of the fields below the call sets
    UINT callbackMessage = 0;
    QIcon icon;
    char tip[64] = {};  // GBK, at most 63 bytes and a NUL
};

// Where the icon calls go: the desktop's tray, or a recorder in tests.
class TrayShell {
public:
    virtual ~TrayShell() = default;
    // FALSE when the desktop has no tray to take the icon or the icon is not there to change.
    virtual BOOL NotifyIcon(DWORD operation, const NotifyIconData& data) = 0;
    // Whether the desktop has a tray to take the icon now.
    virtual BOOL TrayAvailable() const = 0;
};

// The desktop's tray through QSystemTrayIcon; adding fails while no tray is available.
std::unique_ptr<TrayShell> MakeDesktopTrayShell();

class CTrayIcon {
public:
    // Without a shell the desktop's tray is used.
    explicit CTrayIcon(std::unique_ptr<TrayShell> shell = nullptr);
    virtual ~CTrayIcon();  // removes the icon
    CTrayIcon(const CTrayIcon&) = delete;
    CTrayIcon& operator=(const CTrayIcon&) = delete;

    // Adds the icon; an owner without a window, or a desktop without a tray, fails and leaves the
    // icon not added. The tip is cut to 63 bytes, never inside a double-byte character.
    BOOL Create(HWND owner, UINT callbackMessage, const char* tip, const QIcon& icon, UINT id);
    // Takes the icon away for good.
    void Remove();
    // Takes the icon away so that ShowAgain can bring it back with the same data.
    void Hide();
    void ShowAgain();
    // Changes the icon (when not null) and the tip (when given). FALSE when not added.
    BOOL Modify(const QIcon& icon, const char* tip);

    BOOL IsAdded() const { return m_bAdded; }
    BOOL TrayAvailable() const { return m_shell->TrayAvailable(); }
    BOOL IsHidden() const { return m_bHidden; }
    const NotifyIconData& Data() const { return m_data; }

private:
    std::unique_ptr<TrayShell> m_shell;
    BOOL m_bAdded = FALSE;
    BOOL m_bHidden = FALSE;
    NotifyIconData m_data;
};
