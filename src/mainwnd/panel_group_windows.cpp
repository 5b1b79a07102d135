// The buddy panel's side of the group windows: the group commands find and open a room's window
// through the panel (its GroupViewsPort), and the notice link "#QUNID:" shows it; buddies that go or
// change reach the open group windows' member lists, and a new skin their colours.
#include "groups/group_chat_dlg.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "app/messenger_app.h"
#include "media/picture_receiver.h"

GroupWindowView* CBuddyPanelDlg::FindGroupWindow(DWORD groupId)
{
    CMessengerApp* app = CMessengerApp::Current();
    return app != nullptr ? app->FindGroupChat(groupId) : nullptr;
}

std::vector<GroupWindowView*> CBuddyPanelDlg::OpenGroupWindows()
{
    std::vector<GroupWindowView*> windows;
    ForEachOpenGroupWindow([&windows](CGroupChatDlg& window) { windows.push_back(&window); });
    return windows;
}

GroupWindowView* CBuddyPanelDlg::OpenGroupWindow(const GroupRecord& record, GroupShowMode show,
                                                 GroupCreateMode create)
{
    CMessengerApp* app = CMessengerApp::Current();
    return app != nullptr ? app->OpenGroupChat(record, show, create) : nullptr;
}

void CBuddyPanelDlg::ShowGroupFromNotice(DWORD groupId)
{
    CMessengerApp* app = CMessengerApp::Current();
    GroupRecord* record = app != nullptr ? app->m_groups.Find(groupId) : nullptr;
    if (record == nullptr) return;
    GroupWindowView* window = OpenGroupWindow(*record, GroupShowMode::kRestored, GroupCreateMode::kNone);
    record->unreadCount = 0;
    if (GroupTreeView* tree = GroupTree()) tree->UpdateGroupItemText(groupId);
    // A window that lists nobody yet takes the room's online members.
    if (window != nullptr && !window->HasMembers()) app->AddOnlineGroupMembers(*window, groupId, m_buddyList);
}

void CBuddyPanelDlg::ForEachOpenGroupWindow(const std::function<void(CGroupChatDlg&)>& action)
{
    if (CMessengerApp* app = CMessengerApp::Current()) app->ForEachGroupChat(action);
}

void CBuddyPanelDlg::ConnectGroupPictures()
{
    if (m_pPictureReceiver == nullptr) return;
    m_pPictureReceiver->SetGroupTarget({[this](DWORD groupId) { return GroupCommands().Store().Holds(groupId); },
                                        [this](DWORD groupId) { return FindGroupWindow(groupId); }});
}
