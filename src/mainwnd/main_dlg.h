#pragma once
// The main window: it holds the buddy panel, whose window is the protocol engine's.
#include "platform/message_window.h"
#include "platform/win_types.h"

#include <QWidget>

#include <memory>

class CBuddyPanelDlg;
class MainWindowTray;
class TrayHost;
class QIcon;

// A rectangle in screen coordinates.
struct WindowRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

class CMainDlg : public QWidget, public MessageWindow {
public:
    explicit CMainDlg(QWidget* parent = nullptr);
    ~CMainDlg() override;

    // Creates the windows of the main window and of the buddy panel and shows them.
    BOOL OnInitDialog();

    // Op 0 shows the hidden tray icon again, op 1 sets the tray tip and/or the icon (null: keep),
    // op 2 removes the tray icon (main_dlg_tray.cpp).
    BOOL TrayCommand(int op, const QIcon* icon, const char* tip);
    // Alternates the tray icon with the message icon; reset starts with the message icon.
    void BlinkTrayIcon(BOOL reset);
    MainWindowTray& Tray() const { return *m_pTray; }
    // TRUE while the window is slid away at a screen edge.
    BOOL IsHiddenAtEdge() const;

    CBuddyPanelDlg* BuddyPanel() const { return m_pBuddyPanel.get(); }

    int m_nHideMode = 0;  // 3 and 4 are the docked modes in which the remembered height counts
    WindowRect m_rcLastWindow;
    int m_nDockHeight = 400;

private:
    std::unique_ptr<CBuddyPanelDlg> m_pBuddyPanel;
    std::unique_ptr<TrayHost> m_pTrayHost;
    std::unique_ptr<MainWindowTray> m_pTray;
};

// What the tray's clicks reach in this main window (main_dlg_tray.cpp).
std::unique_ptr<TrayHost> MakeMainDlgTrayHost(CMainDlg& window);
