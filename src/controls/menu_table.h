#pragma once
// Menus described as data: a table of entries (commands, separators, submenus) built into a QMenu whose
// actions carry their command ids, and the pass that enables and checks the items before the menu
// shows.
#include "platform/win_types.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QMenu;

struct MenuEntry {
    UINT id = 0;                     // the command; 0 for a separator or a submenu
    const char* text = nullptr;      // GBK; null for a separator
    std::vector<MenuEntry> items{};  // a submenu's entries
};

// A command item, a separator and a submenu.
inline MenuEntry MenuCommand(UINT id, const char* text)
{
    return {id, text, {}};
}
inline MenuEntry MenuSeparator()
{
    return {};
}
inline MenuEntry Submenu(const char* text, std::vector<MenuEntry> items)
{
    return {0, text, std::move(items)};
}

// The menu of the entries; its submenus are its children.
std::unique_ptr<QMenu> BuildMenu(const std::vector<MenuEntry>& entries);

// The first submenu, at any depth, whose text is `text` (GBK); null when there is none.
QMenu* FindMenuItemByText(QMenu* menu, const std::string& text);
// The item of that command, at any depth; null when there is none.
QAction* FindMenuCommand(QMenu* menu, UINT id);

struct CommandState {
    bool enabled = true;
    bool checked = false;
};
// Gives every command item the state its window reports. A submenu is enabled while any of its items
// is, so a submenu of unavailable commands opens nothing.
void UpdateMenuStates(QMenu* menu, const std::function<CommandState(UINT)>& stateOf);
