// What the application shell adds to each buddy panel while both exist: the engine's port, the group
// views and the group rules (with the picture receiver and the notice popup), and the engine's
// companions, which register the group rules and themselves as the engine's handlers.
#include "app/app_engine_port.h"
#include "app/app_group_views.h"
#include "app/engine_companions.h"
#include "app/messenger_app.h"
#include "controls/notice_popup_dlg.h"
#include "groups/group_commands.h"
#include "groups/group_notice_links.h"
#include "groups/group_panel_dlg.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/buddy_panel_links.h"
#include "mainwnd/main_dlg.h"
#include "media/picture_receiver.h"

namespace {

// The group tree is the main window's group panel, while its window exists.
GroupTreeView* GroupTreeOf(const CBuddyPanelDlg& panel)
{
    CGroupPanelDlg* groups = panel.m_pMainDlg != nullptr ? panel.m_pMainDlg->GroupPanel() : nullptr;
    return groups != nullptr && groups->GetSafeHwnd() != nullptr ? groups : nullptr;
}

}  // namespace

void CMessengerApp::ConnectBuddyPanels()
{
    BuddyPanelLinks links;
    links.shell = this;
    links.made = [this](CBuddyPanelDlg& panel) { ConnectBuddyPanel(panel); };
    links.started = [this](CBuddyPanelDlg& panel) { StartBuddyPanel(panel); };
    links.buddyOnline = [this](CBuddyPanelDlg& panel, BuddyRecord* buddy) {
        if (CGroupCommands* commands = GroupCommandsOf(panel)) commands->ShowMemberOnline(buddy);
    };
    links.going = [this](CBuddyPanelDlg& panel) { m_panelShells.erase(&panel); };
    links.showPublicShares = [this] { ShowPublicShares(); };
    RegisterBuddyPanelLinks(std::move(links));
}

void CMessengerApp::ConnectBuddyPanel(CBuddyPanelDlg& panel)
{
    PanelShell shell;
    shell.groupViews = std::make_unique<CAppGroupViews>(*this, panel, [&panel] { return GroupTreeOf(panel); });
    shell.groupCommands =
        std::make_unique<CGroupCommands>(GroupEngineContextOf(panel), m_groups, *shell.groupViews);
    shell.port = std::make_unique<CAppEnginePort>(*this, panel, *shell.groupViews);
    panel.SetPort(shell.port.get());
    panel.m_markedByUser = [this, &panel](const HostId& host) { return IsMarkedByUser(panel, host); };
    shell.companions = std::make_unique<EngineCompanions>(panel, *shell.groupCommands);
    CAppGroupViews* views = shell.groupViews.get();
    shell.companions->PictureReceiver().SetGroupTarget(
        {[this](DWORD groupId) { return m_groups.Holds(groupId); },
         [views](DWORD groupId) { return views->FindGroupWindow(groupId); }});
    m_panelShells[&panel] = std::move(shell);
}

void CMessengerApp::StartBuddyPanel(CBuddyPanelDlg& panel)
{
    const PanelShell* shell = ShellOf(panel);
    if (shell == nullptr) return;
    if (CNoticePopupDlg* popup = panel.NoticePopup())
        RegisterGroupNoticeLinks(popup->Links(), *shell->groupCommands, *shell->groupViews);
    shell->groupCommands->AnnounceGroups();
}

// The application goes before the panel: the handlers go with what it kept for the panel, right after.
void CMessengerApp::DisconnectBuddyPanel(CBuddyPanelDlg& panel)
{
    panel.SetShell(nullptr);
    panel.SetPort(&panel);
    panel.m_markedByUser = nullptr;
    if (CNoticePopupDlg* popup = panel.NoticePopup()) UnregisterGroupNoticeLinks(popup->Links());
}

const CMessengerApp::PanelShell* CMessengerApp::ShellOf(const CBuddyPanelDlg& panel) const
{
    const auto found = m_panelShells.find(const_cast<CBuddyPanelDlg*>(&panel));
    return found != m_panelShells.end() ? &found->second : nullptr;
}

GroupViewsPort* CMessengerApp::GroupViewsOf(const CBuddyPanelDlg& panel) const
{
    const PanelShell* shell = ShellOf(panel);
    return shell != nullptr ? shell->groupViews.get() : nullptr;
}

CGroupCommands* CMessengerApp::GroupCommandsOf(const CBuddyPanelDlg& panel) const
{
    const PanelShell* shell = ShellOf(panel);
    return shell != nullptr ? shell->groupCommands.get() : nullptr;
}

EngineCompanions* CMessengerApp::CompanionsOf(const CBuddyPanelDlg& panel) const
{
    const PanelShell* shell = ShellOf(panel);
    return shell != nullptr ? shell->companions.get() : nullptr;
}
