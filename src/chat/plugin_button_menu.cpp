/*
 * Keeps the plug-in button's state in line with the items of its menu kind, and builds the menu
 * afresh at each click. The chosen id goes to runCommand, so the download item opens its page only
 * when the window passes that id back to OnCommand.
 */
#include "chat/plugin_button_menu.h"

#include "common/program_launch.h"
#include "common/settings.h"
#include "controls/icon_menu.h"
#include "controls/menu_table.h"
#include "controls/plugin_menus.h"

#include <QAbstractButton>
#include <QAction>
#include <QCursor>
#include <QMenu>

PluginButtonMenu::PluginButtonMenu(QAbstractButton& button, UINT buttonCommand, std::int32_t kind,
                                   UINT downloadCommand)
    : m_button(button),
      m_buttonCommand(buttonCommand),
      m_kind(kind),
      m_downloadCommand(downloadCommand),
      m_watch([this] { Refresh(); })
{
    Refresh();
}

void PluginButtonMenu::Refresh() const
{
    m_button.setEnabled(HasPluginMenuItems(m_kind));
}

BOOL PluginButtonMenu::OnCommand(UINT id, const CSettings* settings,
                                 const std::function<void(UINT)>& runCommand) const
{
    if (id == m_downloadCommand) {
        // Without an address nothing opens, yet the command still counts as handled.
        if (CanDownload(settings))
            OpenUrlInBrowser(settings->ServicePage("/viewthread.php?tid=4610&extra=page%3D1"));
        return TRUE;
    }
    if (id != m_buttonCommand) return FALSE;
    const std::unique_ptr<QMenu> menu = BuildMenu({MenuCommand(m_downloadCommand, "下载插件")});
    // The callback ignores the id and gives one answer for whatever it is asked about, so it runs
    // before the plug-ins' items are added.
    UpdateMenuStates(menu.get(), [settings](UINT) { return CommandState{CanDownload(settings), false}; });
    InsertPluginMenuItems(m_kind, menu.get());
    // An id of 0 means that nothing is to be run.
    if (const UINT id = TrackChatMenu(menu.get(), QCursor::pos())) runCommand(id);
    return TRUE;
}

bool PluginButtonMenu::CanDownload(const CSettings* settings)
{
    return settings != nullptr && !settings->WebServiceUrl.empty();
}
