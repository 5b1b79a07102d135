// The open group chat windows of the run: one per held room, found by the group id of the window's
// copy of its record, opened hidden or shown as the caller asks, and deleted one by one at the end.
#include "chat/chat_dlg.h"
#include "groups/group_chat_dlg.h"
#include "groups/group_admin_actions.h"
#include "groups/group_chat_links.h"
#include "groups/group_commands.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "app/app_group_views.h"
#include "app/messenger_app.h"
#include "net/buddy_list.h"
#include "platform/text_encoding.h"

CGroupChatDlg* CMessengerApp::FindGroupChat(DWORD groupId) const
{
    for (ListNode* node = m_groupWindows.GetTail(); node != nullptr; node = m_groupWindows.GetPrev(node)) {
        auto* window = static_cast<CGroupChatDlg*>(node);
        if (window->m_group.id == groupId) return window;
    }
    return nullptr;
}

CGroupChatDlg* CMessengerApp::OpenGroupChat(const GroupRecord& record, GroupShowMode show, GroupCreateMode create)
{
    CBuddyPanelDlg* panel = m_pMainWnd != nullptr ? m_pMainWnd->BuddyPanel() : LiveBuddyPanel();
    if (CGroupChatDlg* window = FindGroupChat(record.id); window != nullptr && window->GetSafeHwnd() != nullptr) {
        if (show == GroupShowMode::kFindOnly) return window;
        window->SetTitle(GroupWindowTitle(record));
        if (show == GroupShowMode::kShown) window->ShowAndActivate(FALSE);
        if (show == GroupShowMode::kRestored) window->ShowAndActivate(TRUE);
        return window;
    }
    if (show == GroupShowMode::kFindOnly) {
        if (create == GroupCreateMode::kNone) return nullptr;
        show = create == GroupCreateMode::kShown ? GroupShowMode::kShown : GroupShowMode::kHidden;
    }
    auto* window = new CGroupChatDlg();
    window->m_pSettings = m_pSettings;
    window->CreateWindowHandle();
    window->SetGroupRecord(record);
    if (panel != nullptr) window->Attach(panel->Engine().ChatContext());
    window->SetTitle(GroupWindowTitle(record));
    if (panel != nullptr) AddOnlineGroupMembers(*window, record.id, panel->Hosts());
    if (show != GroupShowMode::kHidden) window->ShowAndActivate(TRUE);
    window->InvalidateCountArea();
    m_groupWindows.AddHead(window);
    RegisterOpacityWindow(OpacityKind::kChat, window);
    return window;
}

CGroupChatDlg* CMessengerApp::OpenGroupChatById(DWORD groupId, GroupShowMode show, GroupCreateMode create)
{
    const GroupRecord* record = m_groups.Find(groupId);
    if (record == nullptr) return nullptr;
    return OpenGroupChat(*record, show, create);
}

void CMessengerApp::AddOnlineGroupMembers(GroupWindowView& window, DWORD groupId, const CBuddyList& hosts) const
{
    // The room's members among the hosts online: the ones the group panel lists under the room.
    for (int i = 0; i < hosts.GetCount(); ++i) {
        BuddyRecord* buddy = hosts.GetAt(i);
        if (buddy == nullptr || buddy->extensionLevel == 0) continue;
        if (m_groups.IsMember(groupId, RecordText(buddy->identity))) window.AddMember(buddy);
    }
}

void CMessengerApp::ReleaseGroupChat(CGroupChatDlg* window)
{
    CNodeList::Unlink(window);
    window->deleteLater();
}

void CMessengerApp::ForEachGroupChat(const std::function<void(CGroupChatDlg&)>& action)
{
    for (ListNode* node = m_groupWindows.GetTail(); node != nullptr;) {
        ListNode* next = m_groupWindows.GetPrev(node);
        action(*static_cast<CGroupChatDlg*>(node));
        node = next;
    }
}

void CMessengerApp::DeleteGroupChatWindows()
{
    while (ListNode* node = m_groupWindows.GetTail()) {
        CNodeList::Unlink(node);
        delete static_cast<CGroupChatDlg*>(node);
    }
}

void CMessengerApp::RegisterGroupChatWindowLinks()
{
    GroupChatLinks links;
    links.holdsGroup = [this](DWORD groupId) { return m_groups.Holds(groupId) ? TRUE : FALSE; };
    links.isPending = [this](const CGroupChatDlg* window) {
        const CBuddyPanelDlg* panel = m_pMainWnd != nullptr ? m_pMainWnd->BuddyPanel() : nullptr;
        return panel != nullptr && panel->IsPendingWindow(window, static_cast<int>(PendingKind::kGroup)) ? TRUE
                                                                                                       : FALSE;
    };
    links.openChatWith = [this](BuddyRecord* member) -> QWidget* {
        CBuddyPanelDlg* panel = m_pMainWnd != nullptr ? m_pMainWnd->BuddyPanel() : nullptr;
        return panel != nullptr ? panel->OpenChatWith(member) : nullptr;
    };
    links.releaseWindow = [this](CGroupChatDlg* window) { ReleaseGroupChat(window); };
    links.adminActions = [this]() -> std::unique_ptr<GroupAdminActions> {
        CBuddyPanelDlg* panel = m_pMainWnd != nullptr ? m_pMainWnd->BuddyPanel() : nullptr;
        GroupViewsPort* views = panel != nullptr ? GroupViews() : nullptr;
        if (views == nullptr || panel->Manager() == nullptr) return nullptr;
        return std::make_unique<GroupAdminActions>(GroupEngineContextOf(panel->Engine()), m_groups, *views);
    };
    links.announceGroups = [this] {
        CBuddyPanelDlg* panel = m_pMainWnd != nullptr ? m_pMainWnd->BuddyPanel() : nullptr;
        if (CGroupCommands* commands = panel != nullptr ? GroupCommands() : nullptr)
            commands->AnnounceGroups();
    };
    RegisterGroupChatLinks(std::move(links));
}
