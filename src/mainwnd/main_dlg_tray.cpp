// The main window's tray members: thin calls into its MainWindowTray.
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/main_window_tray.h"
#include "platform/text_encoding.h"

#include <QCursor>
#include <QMenu>

namespace {

// What the tray's clicks reach in the main window. The unread queue, the tray menu and the unread
// box are not part of the main window yet: until they are, no window waits and the menu holds only
// the open and quit commands.
class MainDlgTrayHost : public TrayHost {
public:
    explicit MainDlgTrayHost(CMainDlg& window) : m_window(window) {}

    BOOL HasBuddyPanelWindow() const override
    {
        return m_window.BuddyPanel() != nullptr && m_window.BuddyPanel()->GetSafeHwnd() != nullptr;
    }
    int PendingWindowCount() const override { return 0; }
    void OpenFirstPendingWindow() override {}
    // The commands of the tray menu that exist so far: open the window and quit.
    void ShowTrayMenu() override
    {
        QMenu menu;
        menu.addAction(GbkToQString("打开窗口(&O)"),
                       [this] { m_window.PostMessage(WM_COMMAND, ID_SHOW_MAIN_WINDOW); });
        menu.addAction(GbkToQString("退出(&C)"), [this] { m_window.PostMessage(WM_COMMAND, ID_APP_QUIT); });
        menu.exec(QCursor::pos());
    }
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
