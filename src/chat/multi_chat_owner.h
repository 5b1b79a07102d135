#pragma once
// What the multi-person window needs of the application above it, besides the engine: the buddy
// panel's selection, the group rooms' members, the recipients' one-to-one windows, head photos and
// the tool windows its menu opens. The application implements it; tests give a fake.
#include "net/buddy_record.h"
#include "platform/win_types.h"

#include <string>
#include <vector>

class CChatDlg;
class CUserListCtrl;

class MultiChatOwner {
public:
    virtual ~MultiChatOwner() = default;
    // The buddies selected in the buddy panel's view (tree or list, as it shows), in view order.
    virtual std::vector<BuddyRecord*> SelectedBuddies() { return {}; }
    // TRUE when the key "%08x%s" (group room id, identity text) is in the room membership map.
    virtual bool IsGroupRoomMember(const std::string& /*key*/) { return false; }
    // The buddy's one-to-one window, found or made; one that was not open stays hidden. Null when
    // none can be had.
    virtual CChatDlg* OpenChatWindow(BuddyRecord* /*buddy*/) { return nullptr; }
    // Opens the buddy's one-to-one window, or brings it to the front.
    virtual void OpenChatWith(BuddyRecord* /*buddy*/) {}
    // The image number of the buddy's head photo in the application's head images; 0 when none.
    virtual int LoadHeadPhoto(BuddyRecord& /*buddy*/) { return 0; }
    virtual void ShowTransferMonitor() {}
    // Refreshes the buddy list (keeping the buddies while Ctrl is held).
    virtual void RefreshBuddies() {}
    // The find dialog, pointed at the list.
    virtual void FindInList(CUserListCtrl* /*list*/) {}
};
