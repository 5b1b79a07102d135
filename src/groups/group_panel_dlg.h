#pragma once
// The group panel (dialog 315): the main window's folder "群 聊 天 室", which lists the user's group
// rooms in a CGroupTreeCtrl (1190) and is the entry to every group action: creating a group,
// opening its window, choosing how its messages are presented, sending files to its members and
// leaving it. It is the tree side of the group commands' views (GroupTreeView); the buddy panel
// hands it to them.
#include "controls/menu_table.h"
#include "groups/group_panel_links.h"
#include "groups/group_record.h"
#include "groups/group_tree_ctrl.h"
#include "groups/group_views_port.h"
#include "platform/message_window.h"
#include "platform/win_types.h"

#include <QWidget>

#include <memory>
#include <string>

class GroupAdminActions;
class GroupPanelActions;
class GroupStore;
class QMenu;

// Sent by the folder bar when the folder becomes the active one (wParam 0): the main window gets
// back the width it had before the web pane widened it.
inline constexpr UINT WM_RESTORE_MAIN_WIDTH = WM_USER + 195;

// The commands of menu 326 "群" (the message modes are group_panel_rules.h).
enum GroupPanelCommand : UINT {
    ID_GROUP_OPEN = 32943,
    ID_GROUP_MODIFY_INFO = 32944,
    ID_GROUP_MANAGE_MEMBERS = 32945,
    ID_GROUP_LEAVE = 32950,
    ID_GROUP_SEND_FILE = 33089,
};

class CGroupPanelDlg : public QWidget, public MessageWindow, public GroupTreeView {
public:
    explicit CGroupPanelDlg(GroupPanelLinks links, QWidget* parent = nullptr);
    ~CGroupPanelDlg() override;

    // Creates the window and fills the tree: the create entry (only while the shared image list
    // has its image) and every held group with its online members.
    BOOL OnInitDialog();
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The buddies online that are members of the group, under its member node.
    void AddOnlineMembers(DWORD groupId);

    // The tree's events.
    void OnTreeDblClk();
    void OnTreeSelChanged();
    void OnTreeRClick(const QPoint& point);

    // Menu 326: each acts on the selected group, and only while it is held.
    void OpenGroup();
    void OnSendFileToMembers();
    void OnModifyGroupInfo();
    void OnManageMembers();
    void SetMessageMode(int mode);
    void OnLeaveGroup();
    CommandState GroupCommandState(UINT id) const;
    std::unique_ptr<QMenu> MakeGroupMenu() const;

    // Opens the group's window restored and active (its members online in the tree first), then
    // clears its unread count and gives an empty member list the tree's members.
    void OpenGroupById(DWORD groupId);
    // The create entry's double click: the new-group dialog, then the invitations.
    void CreateGroup();
    // Id 0 and the ids of held groups are taken.
    BOOL GroupIdExists(DWORD groupId) const;
    void OnRestoreMainWidth(WPARAM wParam);

    // GroupTreeView: what the group commands change in the tree.
    void InsertGroupItem(const std::string& name, DWORD groupId) override;
    void DeleteGroupItem(DWORD groupId) override;
    void AddMemberItem(DWORD groupId, BuddyRecord* member) override;
    void DeleteMemberItem(DWORD groupId, BuddyRecord* member) override;
    void DeleteMemberItems(BuddyRecord* member) override;
    void UpdateMemberItems(BuddyRecord* member) override;
    void UpdateGroupItemText(DWORD groupId) override;

    CGroupTreeCtrl m_tree;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    GroupStore* Groups() const { return m_links.groups; }
    // The selected group's id while it is a group row of a held group, else 0.
    DWORD SelectedGroupId() const;
    void OnCommand(UINT id);
    // The commands' rules over the engine, the held groups and the views; all must exist.
    GroupPanelActions Actions() const;
    // An administration command on a copy of the selected group's record.
    void Administer(void (*command)(QWidget*, GroupAdminActions&, GroupRecord));

    GroupPanelLinks m_links;
};
