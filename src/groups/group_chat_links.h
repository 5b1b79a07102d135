#pragma once
// What the group chat window needs of the application above it besides the chat links (chat log,
// notices): whether its room is still held, whether it waits in the unread queue, that the user sees it, the one-to-one
// window of a member, the end of the window, the room's administration and the announcement that
// refreshes the members. The application registers the links at start-up; a link not registered
// answers as a window without an application would (the room held, nothing queued, no chat window,
// the window freed by itself, no administration, no announcement).
#include "platform/win_types.h"

#include <functional>
#include <memory>

class CGroupChatDlg;
class GroupAdminActions;
class QWidget;
struct BuddyRecord;

struct GroupChatLinks {
    std::function<BOOL(DWORD groupId)> holdsGroup;
    std::function<BOOL(const CGroupChatDlg* window)> isPending;
    // The user sees the window (shown, or brought forward): what waited for the user in it is read.
    std::function<void(CGroupChatDlg* window)> roomSeen;
    // Opens or activates the member's one-to-one chat window; null when there is none.
    std::function<QWidget*(BuddyRecord* member)> openChatWith;
    // The window leaves the application's list of open group windows; the object goes with the next
    // turn of the event loop.
    std::function<void(CGroupChatDlg* window)> releaseWindow;
    // The administration over the application's engine, rooms and views; null while there is no engine.
    std::function<std::unique_ptr<GroupAdminActions>()> adminActions;
    // The local groups announced again, so that every member answers with its own.
    std::function<void()> announceGroups;
};

void RegisterGroupChatLinks(GroupChatLinks links);
const GroupChatLinks& GetGroupChatLinks();
