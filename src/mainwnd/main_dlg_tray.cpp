// The main window's tray members: thin calls into its MainWindowTray, and the tray menu.
#include "common/settings.h"
#include "controls/icon_menu.h"
#include "controls/plugin_menus.h"
#include "desktop/window_urgency.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/main_window_tray.h"
#include "mainwnd/recent_contacts.h"
#include "mainwnd/tray_menu.h"
#include "platform/text_encoding.h"

#include <QCursor>
#include <QMenu>

namespace {

constexpr UINT kFullBackupCommand = 33093;
constexpr UINT kRestoreBackupCommand = 33094;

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
    // Called while messages wait: without a tray the taskbar entry asks for attention instead, and
    // keeps asking (also minimised) until they are opened; a tray that appears meanwhile takes over.
    MarkWaitingMessages(true);
    m_pTray->BlinkTrayIcon(reset);
}

void CMainDlg::MarkWaitingMessages(bool waiting)
{
    SetWindowUrgency(*this, waiting && !m_pTray->m_trayIcon.IsAdded());
}

void CMainDlg::AddTrayCommandsWithoutTray(QMenu& menu)
{
    // Without a tray host its menu (quit among its commands) and the unread box have no other way in.
    if (m_pTray->m_trayIcon.IsAdded()) return;
    menu.addSeparator();
    const CBuddyPanelDlg* panel = BuddyPanel();
    const std::size_t waiting = panel != nullptr ? panel->m_pendingWindows.size() : 0;
    if (waiting > 0) {
        const std::string text = "未读消息(" + std::to_string(waiting) + ")(&U)...";
        menu.addAction(GbkToQString(text), this, [this] { ShowUnreadBox(QCursor::pos()); });
    }
    QMenu* tray = MakeTrayMenu().release();
    tray->setParent(&menu, tray->windowFlags());
    tray->setTitle(GbkToQString("主菜单(&M)"));
    menu.addMenu(tray);
    menu.addAction(GbkToQString("退出(&X)"))->setData(static_cast<int>(ID_APP_QUIT));
}

std::unique_ptr<QMenu> CMainDlg::MakeTrayMenu() const
{
    std::unique_ptr<QMenu> menu = BuildMenu(TrayMenuEntries());
    const CSettings* settings = m_settings;
    if (settings != nullptr && BuddyPanel()->GetSafeHwnd() != nullptr)
        FillRecentContactItems(FindMenuItemByText(menu.get(), "最近联系人"), settings->LASTPERSON_STR);
    // With the settings in the XML file the full backup is a copy of that file, and only the lists the
    // running settings take over can be restored from a backup file.
    if (settings != nullptr && settings->useXml) {
        if (QAction* backup = FindMenuCommand(menu.get(), kFullBackupCommand))
            backup->setText(GbkToQString("备份数据(XML配置文件：所有的设置信息、群信息、日程安排提醒数据)"));
        if (QAction* restore = FindMenuCommand(menu.get(), kRestoreBackupCommand))
            restore->setText(GbkToQString("还原数据(多网段或广域网广播设置、最近联系人)"));
    }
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
