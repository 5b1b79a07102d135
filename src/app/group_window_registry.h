#pragma once
// The open group chat windows of the run: one per held room, found by the group id of the window's
// copy of its record, opened hidden or shown as the caller asks, and deleted one by one at the end.
#include "groups/group_views_port.h"
#include "net/node_list.h"
#include "platform/win_types.h"

#include <functional>

class CBuddyList;
class CGroupChatDlg;
class CMainDlg;
class CSettings;
class EngineShellAccess;
class GroupStore;
class OpacityWindows;
struct GroupRecord;

class GroupWindowRegistry {
public:
    // The settings of the run and the main window are read when a window opens.
    GroupWindowRegistry(GroupStore& groups, const EngineShellAccess& engines, OpacityWindows& opacity,
                        std::function<CSettings*()> settings, std::function<CMainDlg*()> mainWindow);
    ~GroupWindowRegistry();
    GroupWindowRegistry(const GroupWindowRegistry&) = delete;
    GroupWindowRegistry& operator=(const GroupWindowRegistry&) = delete;

    // Finds the room's window; kFindOnly only looks (the create mode then makes a missing one hidden or
    // shown); otherwise a missing window is made with a copy of the record, attached, titled and filled
    // with the room's online members, shown unless the mode is kHidden; an existing one is titled and
    // shown or restored.
    CGroupChatDlg* Open(const GroupRecord& record, GroupShowMode show,
                        GroupCreateMode create = GroupCreateMode::kNone);
    CGroupChatDlg* Find(DWORD groupId) const;
    // The room's members among the online hosts (extended clients with a membership) join the window.
    void AddOnlineMembers(GroupWindowView& window, DWORD groupId, const CBuddyList& hosts) const;
    // A closed window leaves the list at once; the object goes with the next turn of the event loop.
    void Release(CGroupChatDlg* window);
    void ForEach(const std::function<void(CGroupChatDlg&)>& action);
    // The open group windows (CGroupChatDlg, linked through its ListNode base), oldest first.
    const CNodeList& Windows() const { return m_windows; }
    GroupStore& Groups() const { return m_groups; }
    // Deletes every group window still open (at the end of the engine, after the chat windows).
    void DeleteAll();

private:
    GroupStore& m_groups;
    const EngineShellAccess& m_engines;
    OpacityWindows& m_opacity;
    std::function<CSettings*()> m_settings;
    std::function<CMainDlg*()> m_mainWindow;
    CNodeList m_windows;
};
