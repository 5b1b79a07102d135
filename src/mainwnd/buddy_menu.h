#pragma once
// The buddy tree's right-click menu (the first popup of menu 252). Its commands go to the buddy panel.
#include "controls/menu_table.h"

#include <string>
#include <vector>

struct BuddyGroupRecord;
class QMenu;

const std::vector<MenuEntry>& BuddyTreeMenuEntries();
// The list's menu over a buddy (menu 391) and the panel's "更多" menu (menu 390), which is also the
// menu of the views' empty area.
const std::vector<MenuEntry>& BuddyListMenuEntries();
const std::vector<MenuEntry>& PanelMoreMenuEntries();

// Replaces the items of the submenu "把好友移动到组..." with one per group (its name, command
// ID_MOVE_TO_GROUP_FIRST + position) and, when an automatic group was right-clicked whose name no
// group bears, the entry that creates that group ("其他好友" for peers without a group).
void FillMoveToGroupItems(QMenu* submenu, const std::vector<BuddyGroupRecord>& groups,
                          const std::string* autoGroupName);
