#pragma once
// Command ids of the buddy menus (the tree's menu 252 and the panel's menus) that the panel answers.
#include "platform/win_types.h"

// The panel's buttons that other windows also send as commands: refresh, settings and help.
constexpr UINT ID_REFRESH_BUTTON = 1002;
constexpr UINT ID_SETTINGS_BUTTON = 1004;
constexpr UINT ID_HELP_BUTTON = 1005;
constexpr UINT ID_LARGE_ICONS = 32801;
constexpr UINT ID_SMALL_ICONS = 32802;
constexpr UINT ID_FILE_MONITOR = 32803;
constexpr UINT ID_ALL_CHAT_LOGS = 32804;
constexpr UINT ID_MULTI_SEND = 32805;
constexpr UINT ID_SEARCH = 32806;
constexpr UINT ID_SETTINGS = 32807;
constexpr UINT ID_REFRESH = 32808;
constexpr UINT ID_LIST_STYLE = 32957;
constexpr UINT ID_TREE_STYLE = 32958;
constexpr UINT ID_NEW_GROUP = 32959;
constexpr UINT ID_MANAGE_GROUPS = 32961;
constexpr UINT ID_CHANGE_BUDDY_NAME = 32962;
constexpr UINT ID_SEND_MESSAGE = 32963;
// The placeholder item of the submenu "把好友移动到组...", replaced by one item per group.
constexpr UINT ID_MOVE_TO_GROUP_PLACEHOLDER = 32964;
constexpr UINT ID_RENAME_GROUP = 33065;
constexpr UINT ID_COLLAPSE_ALL_GROUPS = 33066;
constexpr UINT ID_EXPAND_ALL_GROUPS = 33067;
constexpr UINT ID_SORT_FIRST = 33072;  // 用户名, 主机名, 登录名, 组名, IP地址
constexpr UINT ID_SORT_LAST = 33076;
constexpr UINT ID_SHARE_SETTINGS = 33085;
constexpr UINT ID_TREE_STYLE_DIALOG = 33086;
constexpr UINT ID_OPACITY = 33087;
constexpr UINT ID_GROUP_RIGHTS = 33090;
constexpr UINT ID_CUSTOM_SKIN_COLOUR = 33123;
constexpr UINT ID_EXPORT_SKIN_PACK = 33165;
constexpr UINT ID_IMPORT_SKIN_PACK = 33166;
constexpr UINT ID_EXPORT_MEMO_GROUPS = 33139;
constexpr UINT ID_IMPORT_MEMO_GROUPS = 33140;
constexpr UINT ID_ADD_SUBNET_BUDDIES = 33105;
constexpr UINT ID_VISIBLE_TO_GROUP = 33114;
constexpr UINT ID_SEND_FILES = 33124;
constexpr UINT ID_SEND_FOLDER = 33125;
constexpr UINT ID_MEMO_USERS = 33142;
constexpr UINT ID_AUTO_GROUP = 33144;
constexpr UINT ID_ENLARGE_SELECTED = 33146;

// The move-to-group entries, one per buddy group, in a range of their own: the range of the original
// menu (32964 to 33064) ran into "修改组名" past 101 groups.
constexpr UINT ID_MOVE_TO_GROUP_FIRST = 0xB000;
constexpr UINT ID_MOVE_TO_GROUP_LAST = 0xEFFF;
inline bool IsMoveToGroupCommand(UINT id)
{
    return id >= ID_MOVE_TO_GROUP_FIRST && id <= ID_MOVE_TO_GROUP_LAST;
}
