#pragma once
// The tray icon's menu: the program's main menu, opened by a right click on the icon. Its commands go
// to the main window.
#include "controls/menu_table.h"

#include <vector>

const std::vector<MenuEntry>& TrayMenuEntries();
