#pragma once
// The main window: the folder bar with the buddy panel (whose window is the protocol engine's) and
// the folders of the group rooms and the schedule, the tray icon, hiding to the tray and the quit
// command.
#include "mainwnd/gfx_out_bar_ctrl.h"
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

constexpr UINT WM_HIDE_TO_TRAY = WM_USER + 116;
constexpr UINT ID_APP_QUIT = 32809;          // the tray menu's quit command
constexpr UINT ID_SHOW_MAIN_WINDOW = 32771;  // the tray menu's open command
constexpr UINT_PTR kTrayRetryTimer = 0x129;
constexpr int kFolderBarTop = 22;
// The four global hot keys, in the order of the settings' key pairs: open the oldest unread message,
// the boss key, chat with the most recent contact, screen capture.
constexpr int kUnreadHotKey = 0x2006;
constexpr int kHotKeyIds[4] = {kUnreadHotKey, 0x2005, 0x2004,
                               0x2003};  // the search strip's height above the folder bar

class CMainDlg : public QWidget, public MessageWindow {
public:
    // The buddy panel made here loads the settings and opens the messenger port.
    explicit CMainDlg(QWidget* parent = nullptr);
    // A main window around a panel its creator made (tests use an engine-free one).
    explicit CMainDlg(std::unique_ptr<CBuddyPanelDlg> panel, QWidget* parent = nullptr);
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
    MainWindowTray& Tray() const { return *m_pTray; }
    // TRUE while the window is slid away at a screen edge.
    BOOL IsHiddenAtEdge() const;

    CBuddyPanelDlg* BuddyPanel() const { return m_pBuddyPanel.get(); }
    CGfxOutBarCtrl& FolderBar() { return m_bar; }

    void HideToTray();
    void ShowFromTray();

    int m_nHideMode = 0;  // 3 and 4 are the docked modes in which the remembered height counts
    WindowRect m_rcLastWindow;
    int m_nDockHeight = 400;
    BOOL m_bHiddenToTray = FALSE;
    BOOL m_bSideDocked = FALSE;
    BOOL m_bSlidAway = FALSE;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int OnCreate();
    void CreateFolders();
    // Whether the window starts hidden in the tray, by how the program was started.
    BOOL StartsHidden() const;
    void PlaceWindow(BOOL hidden);
    // Puts the window slid away at the stored dock edge, leaving a strip of the frame visible.
    void ApplyDockAtStart();
    void RecordWindowRect();
    // Registers the settings' hot keys (main_dlg_hot_keys.cpp); a pair of zeros unregisters its id.
    void RegisterHotKeys();
    void OnHotKey(WPARAM id);

    CGfxOutBarCtrl m_bar;
    std::unique_ptr<CBuddyPanelDlg> m_pBuddyPanel;
    // Folders of subsystems not built yet: their captions show, their bodies are empty.
    QWidget* m_pGroupPanel = nullptr;
    QWidget* m_pSchedulePanel = nullptr;
    std::unique_ptr<TrayHost> m_pTrayHost;
    std::unique_ptr<MainWindowTray> m_pTray;
};

// What the tray's clicks reach in this main window (main_dlg_tray.cpp).
std::unique_ptr<TrayHost> MakeMainDlgTrayHost(CMainDlg& window);
