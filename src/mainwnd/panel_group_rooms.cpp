// The buddy panel's seat of the group commands: the rules are CGroupCommands' (the engine's group
// handler), and what they ask of the windows comes back through the panel's GroupViewsPort.
#include "common/settings.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "app/messenger_app.h"

#include <QObject>

namespace {

constexpr int kGroupIconImage = 85;

}  // namespace

// Must run before the forwarding methods below, which use m_pGroupCommands unchecked.
void CBuddyPanelDlg::CreateGroupCommands()
{
    CMessengerApp* app = CMessengerApp::Current();
    // The application's store is shared when there is an application object; otherwise the panel's
    // own takes its place. The choice is made once, and the commands keep working on it until they
    // are created again.
    GroupStore& store = app != nullptr ? app->m_groups : m_ownGroups;
    m_pGroupCommands = std::make_unique<CGroupCommands>(*this, store, *this);
}

void CBuddyPanelDlg::RemoveBuddyFromGroupViews(BuddyRecord* buddy)
{
    DumpHostListSoon();
    // The tree may be absent, but open group windows are independent of it and are still updated.
    if (GroupTreeView* tree = GroupTree()) tree->DeleteMemberItems(buddy);
    for (GroupWindowView* window : OpenGroupWindows()) window->RemoveMember(buddy);
}

void CBuddyPanelDlg::UpdateBuddyInGroupViews(BuddyRecord* buddy)
{
    DumpHostListSoon();
    if (GroupTreeView* tree = GroupTree()) tree->UpdateMemberItems(buddy);
    for (GroupWindowView* window : OpenGroupWindows()) window->UpdateMemberItem(buddy);
}

void CBuddyPanelDlg::AcceptGroupInvite(const GroupRecord& record)
{
    m_pGroupCommands->AcceptGroupInvite(record);
}

void CBuddyPanelDlg::AddGroupMember(DWORD groupId, const std::string& memberKey, BOOL addIfAbsent,
                                    BOOL refreshIfPresent, DWORD address)
{
    m_pGroupCommands->AddGroupMember(groupId, memberKey, addIfAbsent, refreshIfPresent, address);
}

void CBuddyPanelDlg::AnnounceGroups()
{
    m_pGroupCommands->AnnounceGroups();
}

void CBuddyPanelDlg::PlayGroupSound()
{
    PlayNotifySound(static_cast<int>(NotifySound::kGroup));
}

void CBuddyPanelDlg::AddGroupNotice(const GroupNotice& notice)
{
    // Each group notice gets the same icon; title, text, link and lifetime come from the caller.
    AddNotice({.title = notice.title, .text = notice.text, .link = notice.link, .icon = kGroupIconImage,
               .lifetime = notice.lifetime});
}

void CBuddyPanelDlg::QueueGroupWindow(GroupWindowView* window)
{
    // The view interface need not be a QObject, so the cast asks at run time; a null window or a
    // view of another kind is not queued.
    if (auto* object = dynamic_cast<QObject*>(window)) QueuePendingWindow(object, static_cast<int>(PendingKind::kGroup));
}
