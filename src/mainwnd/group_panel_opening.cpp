#include "mainwnd/group_panel_opening.h"

#include "app/messenger_app.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/web_pane_width.h"

GroupPanelLinks GroupPanelLinksOf(CBuddyPanelDlg& panel, QWidget* mainWindow)
{
    GroupPanelLinks links;
    CMessengerApp* app = CMessengerApp::Current();
    links.groups = app != nullptr ? &app->m_groups : nullptr;
    links.engine = &panel;
    links.views = &panel;
    links.openChatWith = [&panel](BuddyRecord* member) { panel.OpenChatWith(member); };
    links.leaveGroup = [&panel](DWORD groupId) {
        CGroupCommands& commands = panel.GroupCommands();
        commands.LeaveGroup(groupId, commands.OwnDepartureText());
    };
    links.mainWindow = mainWindow;
    if (app == nullptr) return links;
    links.sendFileToMembers = [app](DWORD groupId) {
        app->OpenMultiChat(groupId, std::string(), FALSE, std::string());
    };
    links.rememberedWidth = [app]() -> std::optional<RememberedWidth> {
        if (app->m_nWebPaneWidth < kMinRememberedWidth) return std::nullopt;
        return RememberedWidth{app->m_nWebPaneWidth, app->m_nWebPaneSide};
    };
    return links;
}
