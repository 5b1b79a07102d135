#include "mainwnd/group_panel_opening.h"

#include "app/app_group_views.h"
#include "app/messenger_app.h"
#include "groups/group_commands.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/web_pane_width.h"

GroupPanelLinks GroupPanelLinksOf(CBuddyPanelDlg& panel, QWidget* mainWindow)
{
    GroupPanelLinks links;
    links.engine = &panel;
    links.openChatWith = [&panel](BuddyRecord* member) { panel.OpenChatWith(member); };
    links.mainWindow = mainWindow;
    CMessengerApp* app = CMessengerApp::Current();
    if (app == nullptr) return links;
    links.groups = &app->m_groups;
    links.views = app->GroupViewsOf(panel);
    if (CGroupCommands* commands = app->GroupCommandsOf(panel)) {
        links.leaveGroup = [commands](DWORD groupId) { commands->LeaveGroup(groupId, commands->OwnDepartureText()); };
    }
    links.sendFileToMembers = [app](DWORD groupId) {
        app->OpenMultiChat(groupId, std::string(), FALSE, std::string());
    };
    links.rememberedWidth = [app]() -> std::optional<RememberedWidth> {
        if (app->m_nWebPaneWidth < kMinRememberedWidth) return std::nullopt;
        return RememberedWidth{app->m_nWebPaneWidth, app->m_nWebPaneSide};
    };
    return links;
}
