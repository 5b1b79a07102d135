#pragma once
// The tray icon's menu: the program's main menu, opened by a right click on the icon. Its commands go
// to the main window.
#include "controls/menu_table.h"

#include <vector>

const std::vector<MenuEntry>& TrayMenuEntries();
// The submenu "皮肤颜色设置" of the skin colours, shared by the menus that offer it.
MenuEntry SkinColourSubmenu();
