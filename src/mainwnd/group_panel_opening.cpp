/*
 * Bundles the callbacks and pointers through which the group panel reaches the buddy panel and the
 * shell. The callbacks hold references to both, so these must outlive the links.
 */
#include "mainwnd/group_panel_opening.h"

#include "groups/group_commands.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/shell_services.h"
#include "net/msg_engine.h"

GroupPanelLinks GroupPanelLinksOf(CBuddyPanelDlg& panel, QWidget* mainWindow)
{
    GroupPanelLinks links;
    links.engine.emplace(GroupEngineContextOf(panel.Engine()));
    links.openChatWith = [&panel](BuddyRecord* member) { panel.OpenChatWith(member); };
    links.mainWindow = mainWindow;
    ShellServices& shell = panel.Shell();
    links.groups = shell.Groups();
    // Without held groups the links go back with just the engine, chat and window parts filled.
    if (links.groups == nullptr) return links;
    links.views = shell.GroupViews();
    if (CGroupCommands* commands = shell.GroupCommands()) {
        links.leaveGroup = [commands](DWORD groupId) { commands->LeaveGroup(groupId, commands->OwnDepartureText()); };
    }
    links.sendFileToMembers = [&shell](DWORD groupId) {
        shell.OpenMultiChat(groupId, std::string(), FALSE, std::string());
    };
    links.rememberedWidth = [&panel]() -> std::optional<RememberedWidth> {
        // Read at call time, because the panel gets its main window separately.
        if (panel.m_pMainDlg == nullptr) return std::nullopt;
        return panel.m_pMainDlg->WidthBeforeWideFolder();
    };
    return links;
}
