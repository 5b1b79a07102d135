#pragma once
// What the group commands ask of the windows: the group tree of the main window's group panel, the
// open group windows, and the buddy panel's notices, sound and unread queue. The buddy panel
// implements GroupViewsPort and hands out the tree and the windows it reaches; every call has a
// quiet default, which is what the commands get while a view does not exist (tests fake them).
#include "groups/group_record.h"
#include "media/group_picture_window.h"
#include "net/buddy_record.h"
#include "net/chat_engine_context.h"
#include "net/source_ledger.h"
#include "platform/win_types.h"

#include <string>
#include <vector>

struct BuddyRecord;
struct MsgPacket;

// The group tree: one item per held group with a member node and the online members under it.
class GroupTreeView {
public:
    virtual ~GroupTreeView() = default;
    // The group's item (with its member node) appended at the end of the root level.
    virtual void InsertGroupItem(const std::string& /*name*/, DWORD /*groupId*/) {}
    // The group's item with its member node and member items.
    virtual void DeleteGroupItem(DWORD /*groupId*/) {}
    virtual void AddMemberItem(DWORD /*groupId*/, BuddyRecord* /*member*/) {}
    virtual void DeleteMemberItem(DWORD /*groupId*/, BuddyRecord* /*member*/) {}
    // The buddy went away, or its data changed: its member items in every group.
    virtual void DeleteMemberItems(BuddyRecord* /*member*/) {}
    virtual void UpdateMemberItems(BuddyRecord* /*member*/) {}
    // The group item's text from the stored record ("%s(%d条新信息)" while messages wait unread).
    virtual void UpdateGroupItemText(DWORD /*groupId*/) {}
};

// One group window of the application's list of open group windows; the picture receiver sees only
// its GroupPictureWindow half.
class GroupWindowView : public GroupPictureWindow {
public:
    virtual ~GroupWindowView() = default;
    // TRUE once the window is attached to the engine.
    virtual BOOL IsInitialized() const { return FALSE; }
    virtual void Attach(const ChatEngineContext& /*engine*/) {}
    // The received message (its body the message text alone) for the next ShowRecvMessage.
    virtual void SetRecvPacket(const MsgPacket* /*packet*/) {}
    // Shows the message; quiet (message mode 3 with the window hidden) also puts the content into the
    // notice popup. FALSE when the sender is unknown or a spam rule blocked it.
    virtual BOOL ShowRecvMessage(const MsgPacket* /*packet*/, BOOL /*quiet*/) { return FALSE; }
    virtual BOOL IsWindowVisible() const { return FALSE; }
    // Shows the window, scrolls its view to the end and flashes it unless it has the focus; a hidden
    // window is shown, focused and brought forward.
    virtual void ShowAndActivate(int /*mode*/) {}
    // The web column, when visible, repainted at once.
    virtual void RepaintWebColumn() {}
    virtual void AddMember(BuddyRecord* /*member*/) {}
    // TRUE while the member list shows anyone.
    virtual BOOL HasMembers() const { return FALSE; }
    virtual void RemoveMember(BuddyRecord* /*member*/) {}
    // The member's data changed.
    virtual void UpdateMemberItem(BuddyRecord* /*member*/) {}
    // The member-count strip repainted.
    virtual void InvalidateCountArea() {}
    // The room's member count as this machine now holds it, for the count strip.
    virtual void SetMemberCount(int /*count*/) {}
    // A system line in the message view (and the chat log).
    virtual void AddNoticeLine(const std::string& /*text*/, COLORREF /*colour*/) {}
    // The window's copy of the record, and its title.
    virtual void SetGroupRecord(const GroupRecord& /*record*/) {}
    virtual void SetTitle(const std::string& /*title*/) {}
    // The members the window sends unicast copies of its group packets to.
    virtual std::vector<GroupMember> GroupMembers() const { return {}; }
};

// A notice of the group commands in the buddy panel's notice popup: earlier notices kept, shown at
// once, with the group icon.
struct GroupNotice {
    std::string title;
    std::string text;
    std::string link;  // "#QUNID:%08x", "#ADDQUNID:%08x" or empty
    int lifetime = 0;  // seconds; 0 or less adds nothing
    HostId source{};   // the host whose datagram made it (address 0: the user's own doing)
    std::string extra;  // an invitation's: its sender's address, "%08x" as held
};

// How a group window is looked for or opened (the shell's group window registry).
enum class GroupShowMode : int { kHidden = 0, kShown = 1, kRestored = 2, kFindOnly = 3 };
enum class GroupCreateMode : int { kNone = 0, kHidden = 1, kShown = 2 };

class GroupViewsPort {
public:
    virtual ~GroupViewsPort() = default;
    // The group tree while the group panel and its tree window exist, else null.
    virtual GroupTreeView* GroupTree() { return nullptr; }
    // The group's open window, or null; nothing is created.
    virtual GroupWindowView* FindGroupWindow(DWORD /*groupId*/) { return nullptr; }
    // Every open group window.
    virtual std::vector<GroupWindowView*> OpenGroupWindows() { return {}; }
    // Finds or creates the group's window as the modes say; null when none is there.
    virtual GroupWindowView* OpenGroupWindow(const GroupRecord& /*record*/, GroupShowMode /*show*/,
                                             GroupCreateMode /*create*/)
    {
        return nullptr;
    }
    // A hidden window that received a message waits in the unread queue (the tray blinks).
    virtual void QueueGroupWindow(GroupWindowView* /*window*/) {}
    // TRUE while the tray icon shows that messages wait (it blinks); without a tray the unread queue
    // is seen nowhere but in the main window's caption menu.
    virtual BOOL TrayShowsWaiting() const { return TRUE; }
    // The group-message sound, unless it still plays.
    virtual void PlayGroupSound() {}
    virtual void AddGroupNotice(const GroupNotice& /*notice*/) {}
    // The first notice shown with that notice's title, text and link goes.
    virtual void RemoveGroupNotice(const GroupNotice& /*notice*/) {}
    // Invitations were pushed out or refused by their bounds: told with their senders.
    virtual void TellDroppedInvitations(const SourceDrops& /*dropped*/) {}
    // A "#QUNID:" link was followed: a held group's window opened shown, its unread count cleared; a
    // room left since shows its window while one is still open, else a notice says why nothing opened.
    virtual void ShowGroupFromNotice(DWORD /*groupId*/) {}
};
