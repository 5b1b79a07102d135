#pragma once
// The doodle menus of the chat windows: the tool-properties menu, whose submenus set a property of the
// board's tools and check the board's current value, and the image menu of picture operations; which
// submenu each option button opens for a tool; the option buttons' captions by tool; and where the
// four doodle buttons go.
#include "controls/menu_table.h"
#include "platform/win_types.h"

#include <array>
#include <memory>
#include <vector>

class DoodleCanvas;
class QMenu;

// One item of a menu that sends the board a command code with a value.
struct DoodleMenuItem {
    UINT id;
    int code;
    int value;
};

// Every item of both menus (the properties with their values, the image operations with value 0).
const std::vector<DoodleMenuItem>& DoodleMenuItems();
// The board's current value of a property code (19 to 27).
int DoodlePropertyValue(const DoodleCanvas& board, int code);

// The submenu "工具属性[&S]" with its nine property submenus and the colour items (which do nothing),
// and the submenu "图像".
std::unique_ptr<QMenu> BuildDoodlePropertyMenu();
std::unique_ptr<QMenu> BuildDoodleImageMenu();
// The property submenu (index 0 to 8 of "工具属性[&S]") that option button 0, 1 or 2 opens for the
// tool; -1 when it opens nothing.
int DoodleOptionSubmenu(int option, int tool);

// The option buttons that a tool uses and their captions (GBK); hidden ones have an empty caption.
struct DoodleOptions {
    std::array<bool, 3> shown{true, true, false};
    std::array<const char*, 3> captions{"设置线宽", "设置线型", ""};
};
// FALSE for a tool outside 1 to 15, which changes nothing.
BOOL DoodleOptionsForTool(int tool, DoodleOptions* options);

// Where the three option buttons and the image button go along one row (x and width; 0 wide when
// hidden), for the room beside the colour bar.
struct DoodleButtonRow {
    std::array<int, 4> x{};
    std::array<int, 4> width{};
};
DoodleButtonRow PlaceDoodleButtons(const DoodleOptions& options, int room);
