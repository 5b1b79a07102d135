// The group panel's commands: menu 326 on a group's row, opening a group, creating one, and the
// main window's width when the folder becomes the active one.
#include "common/date_time_text.h"
#include "common/random_id.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "controls/icon_menu.h"
#include "controls/plugin_menus.h"
#include "groups/group_admin_actions.h"
#include "groups/group_admin_procedures.h"
#include "groups/group_panel_actions.h"
#include "groups/group_panel_dlg.h"
#include "groups/group_panel_rules.h"
#include "groups/group_store.h"
#include "groups/group_tree_rows.h"
#include "groups/new_group_dlg.h"
#include "net/buddy_list.h"
#include "platform/message_box.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

// The mode submenu is built from kMessageModeCommands, the table that MessageModeOfCommand
// searches as well. A mode added to that table therefore appears here, gets its state and is
// carried out with no other change in this class.
std::unique_ptr<QMenu> CGroupPanelDlg::MakeGroupMenu() const
{
    std::vector<MenuEntry> modes;
    for (const MessageModeCommand& entry : kMessageModeCommands)
        modes.push_back(MenuCommand(entry.command, entry.text));
    std::unique_ptr<QMenu> menu = BuildMenu({
        MenuCommand(ID_GROUP_OPEN, "发群组消息"),
        MenuCommand(ID_GROUP_SEND_FILE, "给群组成员发送文件"),
        MenuSeparator(),
        MenuCommand(ID_GROUP_MODIFY_INFO, "修改群组资料"),
        MenuCommand(ID_GROUP_MANAGE_MEMBERS, "成员管理"),
        MenuSeparator(),
        Submenu("群消息设置", modes),
        MenuSeparator(),
        MenuCommand(ID_GROUP_LEAVE, "退出该群"),
    });
    // Done before the plug-ins' items go in, so GroupCommandState is asked about the panel's own
    // entries only.
    UpdateMenuStates(menu.get(), [this](UINT id) { return GroupCommandState(id); });
    InsertPluginMenuItems(TK_MenuGroupList, menu.get());
    return menu;
}

// Commands that are not message modes keep the default state. Of the modes, the one equal to the
// held group's messageMode is marked; with no held group selected, none is.
CommandState CGroupPanelDlg::GroupCommandState(UINT id) const
{
    const int mode = MessageModeOfCommand(id);
    if (mode < 0) return {};
    const GroupStore* groups = Groups();
    const GroupRecord* record = groups != nullptr ? groups->Find(SelectedGroupId()) : nullptr;
    return {true, record != nullptr && record->messageMode == mode};
}

void CGroupPanelDlg::OnTreeRClick(const QPoint& point)
{
    QTreeWidgetItem* item = m_tree.itemAt(point);
    if (item == nullptr) return;
    // The clicked row must become the current one first, because the menu's states and its
    // commands find their group through SelectedGroupId. The change of row also runs
    // OnTreeSelChanged, which may fill an empty member node before the menu opens.
    m_tree.setCurrentItem(item);
    // A row with the group image but data 0 stands for no group (a double click on it starts
    // creating one), so it gets no menu.
    if (CGroupTreeCtrl::ItemImage(item) != kGroupImage || CGroupTreeCtrl::ItemData(item) == 0) return;
    std::unique_ptr<QMenu> menu = MakeGroupMenu();
    // A dismissed menu gives null and sends nothing. A choice goes through WM_COMMAND and so
    // reaches OnCommand by way of WindowProc.
    if (QAction* chosen = menu->exec(m_tree.viewport()->mapToGlobal(point)))
        SendMessage(WM_COMMAND, static_cast<WPARAM>(CommandIdOf(chosen)));
}

void CGroupPanelDlg::OnCommand(UINT id)
{
    // Modes are recognised by the table, not by the switch, and -1 means "not a mode"; a mode in
    // the table must therefore be 0 or more.
    const int mode = MessageModeOfCommand(id);
    if (mode >= 0) {
        SetMessageMode(mode);
        return;
    }
    switch (id) {
        case ID_GROUP_OPEN:
            OpenGroup();
            return;
        case ID_GROUP_SEND_FILE:
            OnSendFileToMembers();
            return;
        case ID_GROUP_MODIFY_INFO:
            OnModifyGroupInfo();
            return;
        case ID_GROUP_MANAGE_MEMBERS:
            OnManageMembers();
            return;
        case ID_GROUP_LEAVE:
            OnLeaveGroup();
            return;
        default:
            // The plug-ins' items of this menu carry no selection.
            RunPluginMenuCommand(id, {TK_MenuGroupList});
            return;
    }
}

// Built anew for each command from the current links. It dereferences the engine, the store and
// the views untested, so a caller checks all three first.
GroupPanelActions CGroupPanelDlg::Actions() const
{
    return GroupPanelActions(*m_links.engine, *Groups(), *m_links.views);
}

void CGroupPanelDlg::OpenGroup()
{
    const DWORD groupId = SelectedGroupId();
    if (groupId != 0) OpenGroupById(groupId);
}

void CGroupPanelDlg::OpenGroupById(DWORD groupId)
{
    GroupStore* groups = Groups();
    const GroupRecord* record = groups != nullptr ? groups->Find(groupId) : nullptr;
    // The group must be held, and below it must also have its row in the tree; otherwise no window
    // is opened.
    if (record == nullptr || !m_links.engine || m_links.views == nullptr) return;
    QTreeWidgetItem* node = CGroupTreeCtrl::MemberNodeOf(m_tree.FindGroupItem(groupId));
    if (node == nullptr) return;
    // Comes before the window opens, because the children of this node are the source of the
    // window's member list below.
    if (node->childCount() == 0) AddOnlineMembers(groupId);
    GroupWindowView* window =
        m_links.views->OpenGroupWindow(*record, GroupShowMode::kRestored, GroupCreateMode::kNone);
    if (window == nullptr) return;
    // Reached only when there is a window, so the messages stay counted as unread if it could not
    // be opened.
    Actions().ClearUnread(groupId);
    // Only an empty list is filled; a window that already has members would otherwise get them a
    // second time.
    if (!window->HasMembers()) {
        for (int i = 0; i < node->childCount(); ++i)
            if (BuddyRecord* member = CGroupTreeCtrl::ItemMember(node->child(i))) window->AddMember(member);
    }
}

void CGroupPanelDlg::SetMessageMode(int mode)
{
    const DWORD groupId = SelectedGroupId();
    // The store needs no test of its own: SelectedGroupId gives a nonzero id only after finding
    // the group there.
    if (groupId == 0 || !m_links.engine || m_links.views == nullptr) return;
    Actions().SetMessageMode(groupId, mode);
}

void CGroupPanelDlg::OnSendFileToMembers()
{
    const DWORD groupId = SelectedGroupId();
    if (groupId == 0 || !m_links.sendFileToMembers || !m_links.engine) return;
    m_links.sendFileToMembers(groupId);
}

void CGroupPanelDlg::OnModifyGroupInfo()
{
    Administer(RunModifyGroupInfo);
}

void CGroupPanelDlg::OnManageMembers()
{
    Administer(RunManageMembers);
}

// Common guard of the administration commands. The command takes the record by value, so what it
// does to that argument leaves the held record alone; changes have to go through the actions
// object.
void CGroupPanelDlg::Administer(void (*command)(QWidget*, GroupAdminActions&, GroupRecord))
{
    const DWORD groupId = SelectedGroupId();
    if (groupId == 0 || !m_links.engine || m_links.engine->manager == nullptr || m_links.views == nullptr)
        return;
    GroupAdminActions actions(*m_links.engine, *Groups(), *m_links.views);
    // Find is dereferenced untested because SelectedGroupId has just confirmed that the store
    // holds this id.
    command(this, actions, *Groups()->Find(groupId));
}

void CGroupPanelDlg::OnLeaveGroup()
{
    GroupStore* groups = Groups();
    const DWORD groupId = SelectedGroupId();
    if (groupId == 0 || !m_links.engine || m_links.engine->manager == nullptr || !m_links.leaveGroup) return;
    // The name is read before the box opens, and afterwards only the id is used, so no record
    // pointer is kept while the user decides.
    const std::string question = "您是否真的要离开群-  " + RecordText(groups->Find(groupId)->name) + "?";
    if (MessageBox(GetSafeHwnd(), question.c_str(), "提示", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    m_links.leaveGroup(groupId);
}

BOOL CGroupPanelDlg::GroupIdExists(DWORD groupId) const
{
    const GroupStore* groups = Groups();
    // 0 counts as taken because the panel uses it for "no group selected". Without a store, every
    // other id is free.
    return groupId == 0 || (groups != nullptr && groups->Holds(groupId));
}

void CGroupPanelDlg::CreateGroup()
{
    GroupStore* groups = Groups();
    if (!m_links.engine || m_links.engine->manager == nullptr || m_links.views == nullptr ||
        groups == nullptr)
        return;
    const GroupEngineContext& engine = *m_links.engine;
    const LocalIdentity own = engine.local();
    // A reference into own, which must therefore stay alive as long as the key is used, down to
    // the making of the record.
    const std::string& localKey = own.macText;
    CNewGroupDlg dialog(engine.hosts, engine.manager, this);
    // Drawn before the dialog opens, since the dialog shows the number and the record made
    // afterwards must carry the same one.
    const DWORD groupId = DrawNewGroupId(MakeRandomId, [this](DWORD id) { return GroupIdExists(id) != FALSE; });
    dialog.m_strGroupNumber = std::to_string(groupId);
    dialog.m_rows = CandidateRowsFromHostList(engine.hosts, localKey.c_str(), own.address,
                                              CandidateFields{TRUE, FALSE});
    // Cancelling leaves nothing to undo: the id was only drawn, and neither record nor invitation
    // exists yet.
    if (dialog.DoModal() != IDOK) return;
    const CSettings* settings = engine.settings;
    // Without settings the nickname is empty, and an owner with the key "abc" is then recorded as
    // "(abc)".
    const std::string nickname = settings != nullptr ? std::string(FixedFieldText(settings->NICKNAMESTR_STR)) : "";
    const GroupRecord record = MakeNewGroupRecord(
        groupId,
        {dialog.m_strName, dialog.m_strIntroduction, dialog.m_strNotice, dialog.m_strOwnerPassword,
         dialog.m_strAdminPassword},
        nickname, localKey, LocalOleDateNow());
    // The rows come back from the dialog with the user's choice in them; InviteToNewGroup passes
    // over those not selected.
    Actions().InviteToNewGroup(record, dialog.m_rows);
}

void CGroupPanelDlg::OnRestoreMainWidth(WPARAM wParam)
{
    // Only wParam 0 restores the width. A missing window or function, or no remembered width,
    // leaves the window as it is.
    if (wParam != 0 || m_links.mainWindow == nullptr || !m_links.rememberedWidth) return;
    const std::optional<RememberedWidth> remembered = m_links.rememberedWidth();
    if (!remembered) return;
    QWidget* main = m_links.mainWindow;
    const QRect frame = main->geometry();
    const QScreen* screen = main->screen() != nullptr ? main->screen() : QGuiApplication::primaryScreen();
    const QRect desktop = screen != nullptr ? screen->availableGeometry() : frame;
    // QRect's right and bottom are the last pixel inside, RECT's are one past it. A window at left
    // 100 with width 300 has right() 399 and is passed as 400, so right - left gives the width
    // again below.
    const RECT rect = GroupFolderRestoredRect({frame.left(), frame.top(), frame.right() + 1, frame.bottom() + 1},
                                              remembered->width, remembered->side, desktop.left(),
                                              desktop.right() + 1);
    main->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    const CSettings* settings = m_links.engine ? m_links.engine->settings : nullptr;
    if (settings != nullptr && settings->WndTopMost != 0) main->raise();
    main->show();
}
