#pragma once
// The plug-ins' items in the program's menus: each window that shows a menu kind puts the items of
// that kind into the menu just before it shows it, and routes a chosen item back to its plug-in
// through its command table, with what the menu was opened on.
#include "controls/plugin_menu_table.h"

#include <cstdint>
#include <string>
#include <vector>

class CommandTable;
class QMenu;

// Puts every item of that kind into the menu, in the order of their order values, each before its
// anchor (at the end when the anchor is missing), creating the submenus of its path; while the menu
// opens, each item's callback is asked for its state and caption.
void InsertPluginMenuItems(std::int32_t kind, QMenu* menu);

// The position among the menu's own items (separators counted, never matched) of the first whose
// text is text (GBK, accelerator marks included); -1 when there is none or no menu.
int FindMenuItemPosition(QMenu* menu, const std::string& text);

// Asks the callbacks of the menu's plug-in items (40000 to 42000, submenus included) for their
// state: 1 greys the item, 2 checks it, a caption replaces its text. Later items show as added.
void UpdatePluginMenuItems(QMenu* menu);

// The rows that route the window's plug-in items of these kinds, with the selection that
// makeSelection gives, and keep their menu items enabled until their plug-in says otherwise. Added
// before the window's own rows, so that a range of the window's own above 40000 keeps its commands.
void AddPluginCommands(CommandTable& commands, std::vector<std::int32_t> kinds,
                       PluginSelectionMaker makeSelection = nullptr);
