/*
 * Answers the group code's requests by joining the group window registry, the group tree and the
 * buddy panel. The tree and the panel can each be missing, so both are looked up at the time of
 * the call and their share of the work is skipped when they are null. A notice that the user opens
 * leads to the room's window if the group is still in the store, and otherwise to a window left
 * open or a brief explanation. Changes to a buddy go to the tree first and then to each open
 * window.
 */
#include "app/app_group_views.h"

#include "app/engine_shell_access.h"
#include "app/group_window_registry.h"
#include "controls/notice_popup_dlg.h"
#include "groups/group_chat_dlg.h"
#include "groups/group_notice_links.h"
#include "groups/group_store.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/main_window_tray.h"
#include "net/notify_sounds.h"

#include <QObject>

namespace {

constexpr int kGroupIconImage = 85;

}  // namespace

// The drop notice gets a function, not a panel, so it finds whichever panel is live when it has
// something to tell. m_dropContext is declared before m_invitationDrops, so it is built first and
// destroyed last; keep that order.
CAppGroupViews::CAppGroupViews(GroupWindowRegistry& windows, const EngineShellAccess& engines,
                               const CBuddyList& hosts, TreeSource tree)
    : m_windows(windows),
      m_engines(engines),
      m_hosts(hosts),
      m_tree(std::move(tree)),
      m_invitationDrops(m_dropContext, kInvitationDropTitle, InvitationDropWords,
                        [this] { return m_engines.LivePanel(); })
{
}

GroupTreeView* CAppGroupViews::GroupTree()
{
    // An empty source and a source that returns null both mean that there is no tree.
    return m_tree ? m_tree() : nullptr;
}

GroupWindowView* CAppGroupViews::FindGroupWindow(DWORD groupId)
{
    return m_windows.Find(groupId);
}

std::vector<GroupWindowView*> CAppGroupViews::OpenGroupWindows()
{
    // The caller gets a copy of the list, so it walks the windows after the registry's own loop
    // has ended. The pointers are not owned and hold only as long as the windows live.
    std::vector<GroupWindowView*> windows;
    m_windows.ForEach([&windows](CGroupChatDlg& window) { windows.push_back(&window); });
    return windows;
}

GroupWindowView* CAppGroupViews::OpenGroupWindow(const GroupRecord& record, GroupShowMode show,
                                                 GroupCreateMode create)
{
    return m_windows.Open(record, show, create);
}

void CAppGroupViews::QueueGroupWindow(GroupWindowView* window)
{
    CBuddyPanelDlg* panel = m_engines.Panel();
    // The queue takes QObjects, while the view is a plain interface, so the cast crosses to the
    // window's other base. A null window, or a view that is no QObject, is not queued.
    if (auto* object = dynamic_cast<QObject*>(window); object != nullptr && panel != nullptr)
        panel->QueuePendingWindow(object, static_cast<int>(PendingKind::kGroup));
}

BOOL CAppGroupViews::TrayShowsWaiting() const
{
    const CBuddyPanelDlg* panel = m_engines.Panel();
    if (panel == nullptr || panel->m_pMainDlg == nullptr) return FALSE;
    const CTrayIcon& icon = panel->m_pMainDlg->Tray().m_trayIcon;
    // The icon must be both added and not hidden; without a panel or main window the answer is
    // FALSE.
    return icon.IsAdded() && !icon.IsHidden();
}

void CAppGroupViews::PlayGroupSound()
{
    if (CBuddyPanelDlg* panel = m_engines.Panel())
        panel->PlayNotifySound(static_cast<int>(NotifySound::kGroup));
}

void CAppGroupViews::AddGroupNotice(const GroupNotice& notice)
{
    CBuddyPanelDlg* panel = m_engines.Panel();
    if (panel == nullptr) return;
    panel->AddNotice({.title = notice.title,
                      .text = notice.text,
                      .link = notice.link,
                      .icon = kGroupIconImage,
                      .lifetime = notice.lifetime,
                      .source = notice.source,
                      .extra = notice.extra});
}

void CAppGroupViews::RemoveGroupNotice(const GroupNotice& notice)
{
    CBuddyPanelDlg* panel = m_engines.Panel();
    CNoticePopupDlg* popup = panel != nullptr ? panel->NoticePopup() : nullptr;
    if (popup == nullptr) return;
    // A notice is known by its title, text, link and extra together. Lifetime and source are not
    // compared, and only the first match goes, so of two equal notices one stays.
    popup->RemoveFirstNotice([&notice](const NoticeItem& shown) {
        return shown.title == notice.title && shown.text == notice.text && shown.link == notice.link &&
               shown.extra == notice.extra;
    });
}

void CAppGroupViews::TellDroppedInvitations(const SourceDrops& dropped)
{
    m_invitationDrops.Count(dropped);
}

void CAppGroupViews::ShowGroupFromNotice(DWORD groupId)
{
    // The notice carries just an id, and the group may have left the store since, so the record is
    // looked up again before use.
    GroupRecord* record = m_windows.Groups().Find(groupId);
    if (record == nullptr) {
        ShowLeftRoom(groupId);
        return;
    }
    GroupWindowView* window = OpenGroupWindow(*record, GroupShowMode::kRestored, GroupCreateMode::kNone);
    // Cleared before the tree item's text is updated, and also when no window could be opened.
    record->unreadCount = 0;
    if (GroupTreeView* tree = GroupTree()) tree->UpdateGroupItemText(groupId);
    // A window that lists nobody yet takes the room's online members.
    if (window != nullptr && !window->HasMembers()) m_windows.AddOnlineMembers(*window, groupId, m_hosts);
}

void CAppGroupViews::ShowLeftRoom(DWORD groupId)
{
    // With no record left a window can't be opened anew, so only one that is still open can be
    // brought up.
    if (GroupWindowView* window = FindGroupWindow(groupId)) {
        window->ShowAndActivate(TRUE);
        return;
    }
    if (CBuddyPanelDlg* panel = m_engines.Panel())
        panel->TellBriefly("无法打开", "您已不在该群中，也没有它的窗口可以打开。");
}

void CAppGroupViews::RoomSeen(CGroupChatDlg& window)
{
    CBuddyPanelDlg* panel = m_engines.Panel();
    if (panel == nullptr) return;
    // Both traces of the room go together: its place in the unread queue, and the notices found by
    // the link built from its group id.
    panel->DequeuePendingWindow(&window, FALSE, FALSE);
    panel->ForgetNoticesWithLink(GroupNoticeLink(window.m_group.id));
}

void CAppGroupViews::RemoveBuddy(BuddyRecord* buddy)
{
    if (GroupTreeView* tree = GroupTree()) tree->DeleteMemberItems(buddy);
    // Each open window is told, whether or not the buddy is a member there; the view decides what
    // to remove.
    for (GroupWindowView* window : OpenGroupWindows()) window->RemoveMember(buddy);
}

void CAppGroupViews::UpdateBuddy(BuddyRecord* buddy)
{
    if (GroupTreeView* tree = GroupTree()) tree->UpdateMemberItems(buddy);
    for (GroupWindowView* window : OpenGroupWindows()) window->UpdateMemberItem(buddy);
}
