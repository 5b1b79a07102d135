// The user status commands: online, the eight away statuses and invisible.
#include "common/settings.h"
#include "common/settings_keys.h"
#include "controls/icon_menu.h"
#include "controls/plugin_menus.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/main_window_tray.h"
#include "mainwnd/search_bar_dlg.h"
#include "mainwnd/tray_menu.h"
#include "net/message_commands.h"
#include "net/msg_engine.h"

#include <QMenu>

void CMainDlg::SetUserStatus(UINT id, BOOL save)
{
    CSettings* settings = m_settings;
    if (settings == nullptr || id < ID_STATUS_ONLINE || id > ID_STATUS_INVISIBLE) return;
    DWORD announcement = kCommandBrEntry;
    if (id == ID_STATUS_ONLINE || id == ID_STATUS_INVISIBLE) {
        settings->StatusIndex = 0;
        settings->ABSENCECHECK_STR = 0;
        if (id == ID_STATUS_INVISIBLE)
            settings->StatusValue |= kStatusInvisible;
        else
            settings->StatusValue &= ~kStatusInvisible;
    } else {
        settings->StatusIndex = static_cast<int>(id - ID_STATUS_ONLINE);
        settings->AbsenceIndex = settings->StatusIndex - 1;
        settings->ABSENCECHECK_STR = 1;
        settings->StatusValue &= ~kStatusInvisible;
        announcement = kCommandBrAbsence;
    }
    if (m_pSearchBar != nullptr) m_pSearchBar->SetStatusText(StatusButtonText());
    BuddyPanel()->Engine().BroadcastCommand(announcement);
    m_pTray->UpdateStatusIcon(TRUE, TRUE, FALSE);
    if (save) settings->Save(kSaveMainValues, TRUE, FALSE);
}

std::string CMainDlg::StatusButtonText() const
{
    const CSettings* settings = m_settings;
    if (settings == nullptr || (settings->StatusValue & kStatusInvisible) != 0)
        return settings != nullptr ? "隐身▼" : "在线▼";
    const int away = settings->StatusIndex - 1;
    if (settings->StatusIndex == 0 || away >= static_cast<int>(settings->AbsenceModes.size())) return "在线▼";
    return std::string(settings->AbsenceModes[away].head) + "▼";
}

void CMainDlg::ShowStatusMenu(int x, int y)
{
    // The status menu is the tray menu's "用户状态" submenu on its own (with the whole tray menu
    // while there is no tray).
    const std::unique_ptr<QMenu> tray = BuildMenu(TrayMenuEntries());
    QMenu* status = FindMenuItemByText(tray.get(), "用户状态");
    if (status == nullptr) return;
    UpdateMenuStates(status, [this](UINT id) { return OnUpdateCommand(id); });
    InsertPluginMenuItems(TK_MenuStatus, status);
    AddTrayCommandsWithoutTray(*status);
    QAction* chosen = status->exec(QPoint(x, y));
    if (const int id = CommandIdOf(chosen)) OnCommand(static_cast<UINT>(id));
}
