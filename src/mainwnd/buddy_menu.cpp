/*
 * Builds the entry tables of the tree, list and "更多" menus and fills the submenu that moves
 * buddies to a group. The tables share their parts: a head of commands particular to the menu is
 * joined to one common tail. They are fixed once built, while the group submenu depends on the
 * current groups and is rebuilt in the live QMenu. The command numbers tie the menus to the
 * panel's handlers, which recover a position by subtracting the first number of the range.
 */
#include "mainwnd/buddy_menu.h"

#include "common/settings_records.h"
#include "common/string_helpers.h"
#include "mainwnd/buddy_commands.h"
#include "mainwnd/buddy_tree_ctrl.h"
#include "mainwnd/recent_contacts.h"
#include "mainwnd/tray_menu.h"
#include "platform/text_encoding.h"

#include <QAction>
#include <QMenu>

namespace {

// The contact entries take consecutive commands from ID_RECENT_CONTACT_FIRST, so an entry's place
// can be told from its id; each starts with the text for "none".
std::vector<MenuEntry> RecentContactEntries()
{
    std::vector<MenuEntry> items;
    for (UINT i = 0; i < kRecentContactItems; ++i)
        items.push_back(MenuCommand(ID_RECENT_CONTACT_FIRST + i, "(无)"));
    items.push_back(MenuSeparator());
    items.push_back(MenuCommand(ID_SEND_TO_ADDRESS, "向指定计算机IP地址发送信息"));
    return items;
}

// The part that every panel menu ends with, from "增加其他网段好友" to "刷新".
std::vector<MenuEntry> PanelMenuTail()
{
    return {
        MenuCommand(ID_ADD_SUBNET_BUDDIES, "增加其他网段好友"),
        MenuSeparator(),
        MenuCommand(ID_SETTINGS, "个人及系统设置"),
        MenuSeparator(),
        Submenu("外观设置",
                {
                    SkinColourSubmenu(),
                    MenuSeparator(),
                    MenuCommand(ID_TREE_STYLE_DIALOG, "自定义树型控件风格"),
                    MenuCommand(ID_OPACITY, "设置透明度"),
                    MenuSeparator(),
                    MenuCommand(ID_LIST_STYLE, "列表风格"),
                    MenuCommand(ID_TREE_STYLE, "树型风格"),
                    MenuSeparator(),
                    MenuCommand(ID_LARGE_ICONS, "显示大图标"),
                    MenuCommand(ID_SMALL_ICONS, "显示小图标"),
                    MenuCommand(ID_ENLARGE_SELECTED, "树型小图标时,选中项大图标显示"),
                    MenuSeparator(),
                    MenuCommand(ID_COLLAPSE_ALL_GROUPS, "收缩全部组成员"),
                    MenuCommand(ID_EXPAND_ALL_GROUPS, "打开全部组成员"),
                    MenuSeparator(),
                    MenuCommand(ID_EXPORT_SKIN_PACK, "皮肤包导出"),
                    MenuCommand(ID_IMPORT_SKIN_PACK, "皮肤包导入"),
                }),
        MenuSeparator(),
        Submenu("最近联系人", RecentContactEntries()),
        MenuSeparator(),
        Submenu("其它功能",
                {
                    MenuCommand(ID_FILE_MONITOR, "文件下载监视"),
                    MenuSeparator(),
                    MenuCommand(ID_ALL_CHAT_LOGS, "查看全部聊天记录"),
                    MenuSeparator(),
                    MenuCommand(ID_MULTI_SEND, "多人群发"),
                    MenuSeparator(),
                    MenuCommand(ID_SEARCH, "搜索"),
                    MenuSeparator(),
                    MenuCommand(ID_SHARE_SETTINGS, "共享文件设置"),
                    MenuSeparator(),
                    MenuCommand(ID_MEMO_USERS, "查看所有备注用户信息资料"),
                }),
        MenuSeparator(),
        MenuCommand(ID_REFRESH, "刷新"),
    };
}

// The temporary tail lives until the loop ends, so its entries can be moved out instead of copied.
// The head is taken by value for the same reason.
std::vector<MenuEntry> Joined(std::vector<MenuEntry> head)
{
    for (MenuEntry& entry : PanelMenuTail())
        head.push_back(std::move(entry));
    return head;
}

// The order here must match kSortKeysOfEntries, which is indexed by the offset from ID_SORT_FIRST:
// offset 3, "组名", gives key 2. In list mode OnSortMembers uses the same offset as a column
// position, so moving an entry changes both.
MenuEntry SortSubmenu()
{
    return Submenu("排序", {
                               MenuCommand(ID_SORT_FIRST, "用户名"),
                               MenuCommand(ID_SORT_FIRST + 1, "主机名"),
                               MenuCommand(ID_SORT_FIRST + 2, "登录名"),
                               MenuCommand(ID_SORT_FIRST + 3, "组名"),
                               MenuCommand(ID_SORT_FIRST + 4, "IP地址"),
                           });
}

// The buddy commands that open the tree's and the list's menus; the tree's has the commands on group
// headers besides.
std::vector<MenuEntry> BuddyMenu(bool groupHeaders)
{
    std::vector<MenuEntry> head = {
        MenuCommand(ID_SEND_MESSAGE, "发送消息"),
        MenuCommand(ID_SEND_FILES, "发送文件"),
        MenuCommand(ID_SEND_FOLDER, "发送文件夹"),
        MenuSeparator(),
        MenuCommand(ID_CHANGE_BUDDY_NAME, "更改用户名及用户资料"),
    };
    if (groupHeaders) {
        head.push_back(MenuCommand(ID_VISIBLE_TO_GROUP, "隐身对该组成员可见"));
        head.push_back(MenuCommand(ID_AUTO_GROUP, "我的好友组下成员自动分组"));
    }
    // The single entry only holds the place, since FillMoveToGroupItems clears the submenu before
    // it adds the real groups.
    head.push_back(Submenu("把好友移动到组...", {MenuCommand(ID_MOVE_TO_GROUP_PLACEHOLDER, "我的好友")}));
    head.push_back(MenuSeparator());
    head.push_back(MenuCommand(ID_NEW_GROUP, "新建组"));
    head.push_back(MenuCommand(ID_MANAGE_GROUPS, "管理组"));
    if (groupHeaders) {
        head.push_back(MenuCommand(ID_GROUP_RIGHTS, "组权限设置"));
        head.push_back(MenuCommand(ID_RENAME_GROUP, "修改组名"));
    }
    head.push_back(SortSubmenu());
    // The common tail begins with a command, not a separator, so a head has to end with its own.
    head.push_back(MenuSeparator());
    return Joined(std::move(head));
}

}  // namespace

const std::vector<MenuEntry>& BuddyTreeMenuEntries()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const std::vector<MenuEntry> entries = BuddyMenu(true);
    return entries;
}

const std::vector<MenuEntry>& BuddyListMenuEntries()
{
    static const std::vector<MenuEntry> entries = BuddyMenu(false);
    return entries;
}

const std::vector<MenuEntry>& PanelMoreMenuEntries()
{
    // The panel's commands that need no buddy.
    static const std::vector<MenuEntry> entries = Joined({
        MenuCommand(ID_NEW_GROUP, "新建组"),
        MenuCommand(ID_MANAGE_GROUPS, "管理组"),
        MenuSeparator(),
    });
    return entries;
}

// A null autoGroupName means that no automatic group was clicked and suppresses the creating
// entry; an empty one stands for peers without a group. The groups must be in the order of
// MemberGroups, because OnMoveToGroup reads the position back as an index into that list.
void FillMoveToGroupItems(QMenu* submenu, const std::vector<BuddyGroupRecord>& groups,
                          const std::string* autoGroupName)
{
    if (submenu == nullptr) return;
    submenu->clear();
    bool named = false;
    // The second condition keeps the commands within their range; groups beyond
    // ID_MOVE_TO_GROUP_LAST get no entry.
    for (std::size_t i = 0; i < groups.size() && ID_MOVE_TO_GROUP_FIRST + i <= ID_MOVE_TO_GROUP_LAST; ++i) {
        const std::string name(FixedFieldText(groups[i].name));
        if (autoGroupName != nullptr && !autoGroupName->empty() && name == *autoGroupName) named = true;
        submenu->addAction(GbkToQString(name))->setData(static_cast<int>(ID_MOVE_TO_GROUP_FIRST + i));
    }
    if (autoGroupName == nullptr || named) return;
    // This name must stay equal to the one OnMoveToGroup gives the group it creates for ungrouped
    // peers, or the menu would announce a different group.
    const std::string shown = autoGroupName->empty() ? std::string("其他好友") : *autoGroupName;
    // The command is one past the last group, which is how OnMoveToGroup recognises a request for
    // a new group: with 3 groups the entries carry offsets 0 to 2 and this one 3.
    submenu->addAction(GbkToQString("创建“" + shown + "”组，并移动好友至该组中"))
        ->setData(static_cast<int>(ID_MOVE_TO_GROUP_FIRST + groups.size()));
}
