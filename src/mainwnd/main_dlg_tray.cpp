// The main window's tray members: thin calls into its MainWindowTray, and the tray menu.
#include "common/settings.h"
#include "controls/icon_menu.h"
#include "controls/plugin_menus.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/main_window_tray.h"
#include "mainwnd/recent_contacts.h"
#include "mainwnd/tray_menu.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>

namespace {

// What the tray's clicks reach in the main window.
class MainDlgTrayHost : public TrayHost {
public:
    explicit MainDlgTrayHost(CMainDlg& window) : m_window(window) {}

    BOOL HasBuddyPanelWindow() const override
    {
        return m_window.BuddyPanel() != nullptr && m_window.BuddyPanel()->GetSafeHwnd() != nullptr;
    }
    int PendingWindowCount() const override
    {
        return m_window.BuddyPanel() != nullptr
                   ? static_cast<int>(m_window.BuddyPanel()->m_pendingWindows.size())
                   : 0;
    }
    void OpenFirstPendingWindow() override { m_window.OpenFirstPendingWindow(); }
    void ShowTrayMenu() override { m_window.ShowTrayMenu(); }
    void ShowUnreadBox() override { m_window.ShowUnreadBox(); }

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
    // Without a tray the taskbar entry asks for attention instead, once per burst of messages.
    if (reset && !m_pTray->m_trayIcon.IsAdded()) QApplication::alert(this);
    m_pTray->BlinkTrayIcon(reset);
}

std::unique_ptr<QMenu> CMainDlg::MakeTrayMenu() const
{
    std::unique_ptr<QMenu> menu = BuildMenu(TrayMenuEntries());
    const CSettings* settings = BuddyPanel() != nullptr ? BuddyPanel()->m_pSettings : nullptr;
    if (settings != nullptr && BuddyPanel()->GetSafeHwnd() != nullptr)
        FillRecentContactItems(FindMenuItemByText(menu.get(), "最近联系人"), settings->LASTPERSON_STR);
    UpdateMenuStates(menu.get(), [this](UINT id) { return OnUpdateCommand(id); });
    InsertPluginMenuItems(TK_MenuTray, menu.get());
    return menu;
}

void CMainDlg::ShowTrayMenu()
{
    const std::unique_ptr<QMenu> menu = MakeTrayMenu();
    const QPoint at = QCursor::pos();
    // To the front as the menu opens; a window hidden in the tray stays hidden.
    if (isVisible()) activateWindow();
    if (QAction* chosen = menu->exec(at)) PostMessage(WM_COMMAND, static_cast<WPARAM>(CommandIdOf(chosen)));
}
