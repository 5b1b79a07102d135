/*
 * Answers the multi-person window's requests by passing them to the buddy panel or to the shell.
 * The panel is looked up afresh through Panel() for each request that needs it, and without one
 * these requests do nothing or give an empty list. Room membership comes from the settings links
 * instead, and the find dialog is the only object held here.
 */
#include "app/multi_chat_links.h"

#include "app/engine_shell_access.h"
#include "common/settings.h"
#include "common/settings_links.h"
#include "common/string_helpers.h"
#include "controls/user_list_ctrl.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/buddy_tree_ctrl.h"
#include "mainwnd/find_buddy_dlg.h"
#include "mainwnd/shell_services.h"

AppMultiChatLinks::AppMultiChatLinks(ShellServices& shell, const EngineShellAccess& engines)
    : m_shell(shell), m_engines(engines)
{
}

AppMultiChatLinks::~AppMultiChatLinks() = default;

CBuddyPanelDlg* AppMultiChatLinks::Panel() const
{
    // CloseMessenger clears the main window before it clears the panel, so from that moment the
    // panel counts as gone even if m_engines still holds it.
    return m_shell.MainWindow() != nullptr ? m_engines.Panel() : nullptr;
}

std::vector<BuddyRecord*> AppMultiChatLinks::SelectedBuddies()
{
    CBuddyPanelDlg* panel = Panel();
    if (panel == nullptr) return {};
    if (!panel->ShowsTree()) return panel->SelectedListBuddies();
    std::vector<BuddyRecord*> buddies;
    if (panel->m_tree == nullptr) return buddies;
    // Rows for which BuddyOfItem gives null are skipped, so the result can be shorter than the
    // selection.
    for (HTREEITEM row = panel->m_tree->GetFirstSelectedItem(); row != nullptr;
         row = panel->m_tree->GetNextSelectedItem(row))
        if (BuddyRecord* buddy = panel->m_tree->BuddyOfItem(row)) buddies.push_back(buddy);
    return buddies;
}

bool AppMultiChatLinks::IsGroupRoomMember(const std::string& key)
{
    const SettingsLinks& links = GetSettingsLinks();
    // While no groupMembers link is set, nobody counts as a member.
    return links.groupMembers && links.groupMembers().count(key) != 0;
}

CChatDlg* AppMultiChatLinks::OpenChatWindow(BuddyRecord* buddy)
{
    return m_shell.OpenChatWindow(buddy, ChatShowMode::kFindOrCreateHidden);
}

void AppMultiChatLinks::OpenChatWith(BuddyRecord* buddy)
{
    if (CBuddyPanelDlg* panel = Panel()) panel->OpenChatWith(buddy);
}

int AppMultiChatLinks::LoadHeadPhoto(BuddyRecord& buddy)
{
    // The call needs somewhere to put the id, but only its return value is passed on.
    DWORD photoId = 0;
    return m_shell.LoadHeadPhoto(std::string(FixedFieldText(buddy.identity)), &photoId);
}

void AppMultiChatLinks::ShowTransferMonitor()
{
    m_shell.ShowTransferMonitor();
}

void AppMultiChatLinks::RefreshBuddies()
{
    if (CBuddyPanelDlg* panel = Panel()) panel->PostRefresh();
}

void AppMultiChatLinks::FindInList(CUserListCtrl* list)
{
    if (m_findDlg == nullptr) m_findDlg = std::make_unique<CFindBuddyDlg>();
    // The dialog is reused between calls, so its target is set again each time.
    m_findDlg->m_nMode = 0;
    m_findDlg->m_pList = list;
    m_findDlg->m_pTree = nullptr;
    m_findDlg->ShowInFront();
}
