/*
 * Keeps the list of group chat windows and finds, makes, shows and deletes them. Open asks Find
 * first and makes a window only when it gets none with a window handle. New windows enter at the
 * head of the list, so the walks from the tail meet the oldest first. The windows are linked
 * through their own ListNode base, so each is unlinked before it is deleted.
 */
#include "app/group_window_registry.h"

#include "app/engine_shell_access.h"
#include "app/opacity_windows.h"
#include "groups/group_chat_dlg.h"
#include "groups/group_store.h"
#include "net/buddy_list.h"
#include "net/msg_engine.h"
#include "platform/text_encoding.h"

GroupWindowRegistry::GroupWindowRegistry(GroupStore& groups, const EngineShellAccess& engines,
                                         OpacityWindows& opacity, std::function<CSettings*()> settings,
                                         std::function<CMainDlg*()> mainWindow)
    : m_groups(groups),
      m_engines(engines),
      m_opacity(opacity),
      m_settings(std::move(settings)),
      m_mainWindow(std::move(mainWindow))
{
}

GroupWindowRegistry::~GroupWindowRegistry()
{
    DeleteAll();
}

CGroupChatDlg* GroupWindowRegistry::Find(DWORD groupId) const
{
    for (ListNode* node = m_windows.GetTail(); node != nullptr; node = m_windows.GetPrev(node)) {
        auto* window = static_cast<CGroupChatDlg*>(node);
        if (window->m_group.id == groupId) return window;
    }
    return nullptr;
}

CGroupChatDlg* GroupWindowRegistry::Open(const GroupRecord& record, GroupShowMode show,
                                         GroupCreateMode create)
{
    // With a main window the connected engine; without one only while the run is on.
    MsgEngine* engine = m_mainWindow() != nullptr ? m_engines.Engine() : m_engines.RunningEngine();
    if (CGroupChatDlg* window = Find(record.id); window != nullptr && window->GetSafeHwnd() != nullptr) {
        if (show == GroupShowMode::kFindOnly) return window;
        window->SetTitle(GroupWindowTitle(record));
        // kHidden matches neither of these two lines: an existing window then gets its new title
        // and otherwise stays as it is.
        if (show == GroupShowMode::kShown) window->ShowAndActivate(FALSE);
        if (show == GroupShowMode::kRestored) window->ShowAndActivate(TRUE);
        return window;
    }
    if (show == GroupShowMode::kFindOnly) {
        if (create == GroupCreateMode::kNone) return nullptr;
        // From here on the mode is no longer kFindOnly: create mode kShown turns it into kShown,
        // another one into kHidden.
        show = create == GroupCreateMode::kShown ? GroupShowMode::kShown : GroupShowMode::kHidden;
    }
    auto* window = new CGroupChatDlg();
    window->m_pSettings = m_settings();
    window->CreateWindowHandle();
    window->SetGroupRecord(record);
    // Without an engine the window is still made and listed, but it is not attached and gets no
    // online members.
    if (engine != nullptr) window->Attach(engine->ChatContext());
    window->SetTitle(GroupWindowTitle(record));
    if (engine != nullptr) AddOnlineMembers(*window, record.id, engine->Hosts());
    // A new window gets TRUE for kShown as well as kRestored, where an existing one gets FALSE for
    // kShown.
    if (show != GroupShowMode::kHidden) window->ShowAndActivate(TRUE);
    window->InvalidateCountArea();
    m_windows.AddHead(window);
    m_opacity.Register(OpacityKind::kChat, window);
    return window;
}

void GroupWindowRegistry::AddOnlineMembers(GroupWindowView& window, DWORD groupId,
                                           const CBuddyList& hosts) const
{
    // The room's members among the hosts online: the ones the group panel lists under the room.
    for (int i = 0; i < hosts.GetCount(); ++i) {
        BuddyRecord* buddy = hosts.GetAt(i);
        if (buddy == nullptr || buddy->extensionLevel == 0) continue;
        if (m_groups.IsMember(groupId, RecordText(buddy->identity))) window.AddMember(buddy);
    }
}

void GroupWindowRegistry::Release(CGroupChatDlg* window)
{
    // Unlinked at once, so Find and ForEach no longer meet the window; the deletion waits because
    // the call may come from the window's own code, which still has to return.
    CNodeList::Unlink(window);
    window->deleteLater();
}

void GroupWindowRegistry::ForEach(const std::function<void(CGroupChatDlg&)>& action)
{
    for (ListNode* node = m_windows.GetTail(); node != nullptr;) {
        // Read before the action runs, as the action may release the window it is given, and an
        // unlinked node no longer leads on to the next one.
        ListNode* next = m_windows.GetPrev(node);
        action(*static_cast<CGroupChatDlg*>(node));
        node = next;
    }
}

void GroupWindowRegistry::DeleteAll()
{
    // Unlinking the tail brings up the next window, so the loop ends with an empty list. The
    // windows are deleted directly, without waiting for another turn of the event loop.
    while (ListNode* node = m_windows.GetTail()) {
        CNodeList::Unlink(node);
        delete static_cast<CGroupChatDlg*>(node);
    }
}
