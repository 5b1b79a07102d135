// The main window's tray members: thin calls into its MainWindowTray.
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/main_window_tray.h"

namespace {

// What the tray's clicks reach in the main window. The unread queue, the tray menu and the unread
// box are not part of the main window yet: until they are, no window waits and those clicks do nothing.
class MainDlgTrayHost : public TrayHost {
public:
    explicit MainDlgTrayHost(CMainDlg& window) : m_window(window) {}

    BOOL HasBuddyPanelWindow() const override
    {
        return m_window.BuddyPanel() != nullptr && m_window.BuddyPanel()->GetSafeHwnd() != nullptr;
    }
    int PendingWindowCount() const override { return 0; }
    void OpenFirstPendingWindow() override {}
    void ShowTrayMenu() override {}
    void ShowUnreadBox() override {}

private:
    CMainDlg& m_window;
};

}  // namespace

std::unique_ptr<TrayHost> MakeMainDlgTrayHost(CMainDlg& window)
{
    return std::make_unique<MainDlgTrayHost>(window);
}

BOOL CMainDlg::TrayCommand(int op, const QIcon* icon, const char* tip)
{
    return m_pTray->TrayCommand(op, icon != nullptr ? *icon : QIcon(), tip);
}

void CMainDlg::BlinkTrayIcon(BOOL reset)
{
    m_pTray->BlinkTrayIcon(reset);
}
