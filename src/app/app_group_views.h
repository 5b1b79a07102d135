#pragma once
// The group views of the running program: what the group rules and the group panel ask of the
// windows, answered from the group window registry, the group panel's tree (while its window exists),
// the engine's host list, and the notices, sound and unread queue of the buddy panel the engine is
// shown in (while there is a panel).
#include "app/drop_notice.h"
#include "groups/group_views_port.h"

#include <QObject>

#include <functional>
#include <vector>

class CBuddyList;
class CGroupChatDlg;
class EngineShellAccess;
class GroupWindowRegistry;
struct BuddyRecord;

class CAppGroupViews : public GroupViewsPort {
public:
    // The group panel's tree, or null while there is none.
    using TreeSource = std::function<GroupTreeView*()>;
    CAppGroupViews(GroupWindowRegistry& windows, const EngineShellAccess& engines, const CBuddyList& hosts,
                   TreeSource tree);

    GroupTreeView* GroupTree() override;
    GroupWindowView* FindGroupWindow(DWORD groupId) override;
    std::vector<GroupWindowView*> OpenGroupWindows() override;
    GroupWindowView* OpenGroupWindow(const GroupRecord& record, GroupShowMode show, GroupCreateMode create) override;
    void QueueGroupWindow(GroupWindowView* window) override;
    BOOL TrayShowsWaiting() const override;
    void PlayGroupSound() override;
    void AddGroupNotice(const GroupNotice& notice) override;
    void RemoveGroupNotice(const GroupNotice& notice) override;
    void TellDroppedInvitations(const SourceDrops& dropped) override;
    void ShowGroupFromNotice(DWORD groupId) override;

    // The user sees the room's window: it no longer waits in the unread queue, and its notices go.
    void RoomSeen(CGroupChatDlg& window);

    // A buddy went away, or its data changed: its member items in the tree and in every open window.
    void RemoveBuddy(BuddyRecord* buddy);
    void UpdateBuddy(BuddyRecord* buddy);

private:
    // "打开" on a notice of a room left since: its window while one is still open, else why nothing opens.
    void ShowLeftRoom(DWORD groupId);

    GroupWindowRegistry& m_windows;
    const EngineShellAccess& m_engines;
    const CBuddyList& m_hosts;
    TreeSource m_tree;
    QObject m_dropContext;
    DropNotice m_invitationDrops;
};
