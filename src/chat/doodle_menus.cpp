/*
 * Holds the doodle menus as data and works out which of them, and which buttons, go with a tool.
 * One table of property submenus feeds both the command list and the property menu, so an id
 * stands for the same value in both. The image menu is laid out by hand with the ids of its own
 * item list. DoodleOptionSubmenu, DoodleOptionsForTool and PlaceDoodleButtons then tell, for a
 * tool, the submenu behind each button, the captions and the positions.
 */
#include "chat/doodle_menus.h"

#include "media/doodle_canvas.h"

#include <QMenu>

#include <algorithm>
#include <deque>
#include <string>

namespace {

// One submenu whose items each set the property named by code to a value. The texts go with the
// items by position, separators included; an item past the end of texts shows its number.
struct PropertySubmenu {
    const char* title;
    int code;
    std::vector<std::pair<UINT, int>> items;  // id and value, in menu order; id 0 a separator
    std::vector<const char*> texts;           // nullptr: the value as its text
};

// The position is the style value, since these texts are paired with the values 0 to 6 in order.
const char* const kPenStyles[] = {"─────────", "─　─　─　─　─", "┄┄┄┄┄┄┄┄┄", "─┄─┄─┄─┄─",
                                  "─┄┄─┄┄─┄─", "空画笔",         "INSIDEFRAME"};
const char* const kBrushStyles[] = {"SOLID", "DASH", "DOT", "DASHDOT", "DASHDOTDOT", "NULL", "INSIDEFRAME"};

// Pairs the values with consecutive ids: from 32881, the value 1 gets 32881 and the value 10 gets
// 32890. Inserting a value therefore moves the ids after it.
std::vector<std::pair<UINT, int>> Run(UINT firstId, std::vector<int> values)
{
    std::vector<std::pair<UINT, int>> items;
    for (std::size_t i = 0; i < values.size(); ++i) items.emplace_back(firstId + static_cast<UINT>(i), values[i]);
    return items;
}

// The order matters beyond the menu's look: DoodleOptionSubmenu returns positions in this table, 0
// for the pencil style to 8 for the text fill. A new submenu belongs at the end, or those numbers
// must change too. The shape fill ids are not consecutive, so they are listed in pairs, with an id
// of 0 and a null text at the same position for each separator.
const std::vector<PropertySubmenu>& PropertySubmenus()
{
    static const std::vector<PropertySubmenu> submenus = {
        {"铅笔类型", kDoodleSetPencilStyle, Run(32903, {0, 1, 2, 3, 4, 5, 6}), {std::begin(kPenStyles), std::end(kPenStyles)}},
        {"线宽", kDoodleSetLineWidth, Run(32881, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), {}},
        {"线类型", kDoodleSetLineStyle, Run(32910, {0, 1, 2, 3, 4, 5, 6}), {std::begin(kPenStyles), std::end(kPenStyles)}},
        {"刷子线宽", kDoodleSetBrushWidth, Run(32919, {2, 4, 8, 10, 15, 20}), {}},
        {"刷子类型", kDoodleSetBrushStyle, Run(32925, {0, 1, 2, 3, 4, 5, 6}),
         {std::begin(kBrushStyles), std::end(kBrushStyles)}},
        {"喷枪大小", kDoodleSetSpraySize, Run(32856, {5, 10, 15, 20}), {}},
        {"橡皮宽度", kDoodleSetEraserWidth, Run(32860, {2, 4, 8, 12, 16, 20}), {}},
        {"矩/圆/圆矩填充类型",
         kDoodleSetShapeFill,
         {{32870, 1}, {32917, 2}, {32918, 3}, {0, 0}, {33107, 4}, {33108, 5}, {33111, 8}, {0, 0}, {33109, 6},
          {33110, 7}, {33112, 9}},
         {"只有边框", "只有填充", "两者都有", nullptr, "水平渐变(有边框)", "垂直渐变(有边框)", "中心渐变(有边框)", nullptr,
          "水平渐变(无边框)", "垂直渐变(无边框)", "中心渐变(无边框)"}},
        {"文字填充类型", kDoodleSetTextFill, Run(32893, {1, 2, 3}), {"透明", "不透明", "不透明(自动尺寸)"}},
    };
    return submenus;
}

// The image operations: id, code and text, with the two nested submenus first.
const DoodleMenuItem kImageItems[] = {
    {32874, kDoodleFlipHorizontal, 0}, {32875, kDoodleFlipVertical, 0}, {32876, kDoodleStretchHorizontal, 0},
    {32877, kDoodleStretchVertical, 0}, {32871, kDoodleInvert, 0},       {32872, kDoodleClear, 0},
    {32873, kDoodleRestore, 0},         {32878, kDoodleSaveAs, 0},       {33096, kDoodleCopy, 0},
    {32879, kDoodleCut, 0},             {32880, kDoodlePaste, 0},
};

constexpr UINT kForeColourItem = 32891;
constexpr UINT kBackColourItem = 32892;

}  // namespace

// The flat list from which the input area registers its commands, built on the first call and
// kept. Separators are left out, as their id 0 is no command.
const std::vector<DoodleMenuItem>& DoodleMenuItems()
{
    static const std::vector<DoodleMenuItem> items = [] {
        std::vector<DoodleMenuItem> all;
        for (const PropertySubmenu& submenu : PropertySubmenus())
            for (const auto& [id, value] : submenu.items)
                if (id != 0) all.push_back({id, submenu.code, value});
        all.insert(all.end(), std::begin(kImageItems), std::end(kImageItems));
        return all;
    }();
    return items;
}

int DoodlePropertyValue(const DoodleCanvas& board, int code)
{
    switch (code) {
        case kDoodleSetPencilStyle: return board.GetPencilStyle();
        case kDoodleSetLineStyle: return board.GetLineStyle();
        case kDoodleSetBrushWidth: return board.GetBrushWidth();
        case kDoodleSetBrushStyle: return board.GetBrushStyle();
        case kDoodleSetSpraySize: return board.GetSpraySize();
        case kDoodleSetLineWidth: return board.GetLineWidth();
        case kDoodleSetEraserWidth: return board.GetEraserWidth();
        case kDoodleSetShapeFill: return board.GetShapeFillMode();
        case kDoodleSetTextFill: return board.GetTextFillMode();
        // No item in the property table has a negative value, so -1 matches none of them.
        default: return -1;
    }
}

std::unique_ptr<QMenu> BuildDoodlePropertyMenu()
{
    std::vector<MenuEntry> entries;
    // The numbers' texts need to live only until the menu is built; a deque keeps them in place.
    std::deque<std::string> numbers;
    // Submenus are added in table order, so the position from DoodleOptionSubmenu finds the same
    // one in the finished menu. The two colour commands come after them and are no submenus, so
    // they do not disturb the count.
    for (const PropertySubmenu& submenu : PropertySubmenus()) {
        std::vector<MenuEntry> items;
        for (std::size_t i = 0; i < submenu.items.size(); ++i) {
            const auto& [id, value] = submenu.items[i];
            if (id == 0) {
                items.push_back(MenuSeparator());
                continue;
            }
            const char* text = i < submenu.texts.size() ? submenu.texts[i] : nullptr;
            // A width or size without a text shows its number: the value 4 becomes "4".
            if (text == nullptr) text = numbers.emplace_back(std::to_string(value)).c_str();
            items.push_back(MenuCommand(id, text));
        }
        entries.push_back(Submenu(submenu.title, std::move(items)));
    }
    entries.push_back(MenuCommand(kForeColourItem, "前景色"));
    entries.push_back(MenuCommand(kBackColourItem, "背景色"));
    return BuildMenu(entries);
}

// The ids repeat those of kImageItems and must stay equal to them, because the commands are
// registered from that list and an id missing there would do nothing.
std::unique_ptr<QMenu> BuildDoodleImageMenu()
{
    return BuildMenu({Submenu("翻转/旋转[R]", {MenuCommand(32874, "左右[L]"), MenuCommand(32875, "上下[U]")}),
                      Submenu("拉伸[L]", {MenuCommand(32876, "横向[H]"), MenuCommand(32877, "竖向[V]")}),
                      MenuCommand(32871, "反色[E]"), MenuCommand(32872, "清除图像[C]"), MenuSeparator(),
                      MenuCommand(32873, "复原[R]"), MenuSeparator(), MenuCommand(32878, "保存为(&S)"),
                      MenuSeparator(), MenuCommand(33096, "复制(&C)"), MenuCommand(32879, "剪切(&X)"),
                      MenuCommand(32880, "粘贴(&V)")});
}

// Gives the position in PropertySubmenus for a button (0 to 2) and a tool, or -1 when there is no
// menu. For the brush, button 0 gives 3, its widths, and button 1 gives 4, its styles.
int DoodleOptionSubmenu(int option, int tool)
{
    // Takes the tools from the curve to the round rectangle as one run, so it depends on their
    // order in the enumeration.
    const bool lineTools = tool >= kDoodleCurve && tool <= kDoodleRoundRect;
    switch (option) {
        case 0:
            if (tool == kDoodleEraser) return 6;
            if (tool == kDoodleBrush) return 3;
            if (tool == kDoodlePencil || lineTools) return 1;
            if (tool == kDoodleText) return 8;
            if (tool == kDoodleSpray) return 5;
            return -1;
        case 1:
            if (tool == kDoodleBrush) return 4;
            if (tool == kDoodlePencil) return 0;
            return lineTools ? 2 : -1;
        // The curve gets 7 here as well, but DoodleOptionsForTool hides its third button, so that
        // menu is not reached by a click.
        case 2: return lineTools ? 7 : -1;
        default: return -1;
    }
}

BOOL DoodleOptionsForTool(int tool, DoodleOptions* options)
{
    if (tool < kDoodleSelect || tool > kDoodleRoundRect) return FALSE;
    // Filled in locally and copied out at the end; a tool out of range returns before this and
    // leaves the caller's options alone.
    DoodleOptions set;
    switch (tool) {
        case kDoodleSelect:
        case kDoodleFill:
        case kDoodlePicker: set = {{false, false, false}, {"", "", ""}}; break;
        case kDoodleEraser: set = {{true, false, false}, {"橡皮宽度", "", ""}}; break;
        case kDoodleText: set = {{true, false, false}, {"透明模式", "", ""}}; break;
        case kDoodleSpray: set = {{true, false, false}, {"喷枪大小", "", ""}}; break;
        case kDoodleRectangle:
        case kDoodlePolygon:
        case kDoodleEllipse:
        case kDoodleRoundRect: set = {{true, true, true}, {"线宽", "线型", "填充模式"}}; break;
        // The remaining tools in range, such as the curve, have a width and a style but no fill.
        default: set = {{true, true, false}, {"设置线宽", "设置线型", ""}}; break;
    }
    *options = set;
    return TRUE;
}

// Shares the room among the visible option buttons and the image button, one pixel or a little
// more apart, starting at x 164. No button is wider than 58 pixels, however much room there is.
DoodleButtonRow PlaceDoodleButtons(const DoodleOptions& options, int room)
{
    constexpr int kLeft = 164;
    constexpr int kMaxWidth = 58;
    DoodleButtonRow row;
    const int shown = static_cast<int>(std::count(options.shown.begin(), options.shown.end(), true));
    if (shown == 3) {
        // With three options the first two are half as wide, so that they fit into about one full
        // slot. A room of 174 gives w 58 and h 29: the buttons start at 164, 194, 224 and 283. The
        // cast drops fractions, so a room of 100 gives 33.
        const int w = std::min(static_cast<int>(room / 3.0), kMaxWidth);
        const int h = w / 2;
        row.x = {kLeft, kLeft + 1 + h, kLeft + 2 + w, kLeft + 3 + 2 * w};
        row.width = {h, h, w, w};
        return row;
    }
    // The image button always takes a slot. With two options and a room of 120 there are three
    // slots of 40, starting at 164, 205 and 246.
    const int n = 1 + shown;
    const int w = std::min(static_cast<int>(room / static_cast<double>(n)), kMaxWidth);
    int slot = 0;
    for (int option = 0; option < 3; ++option) {
        // A hidden option uses up no slot, so the visible buttons close up; PlaceButtons does not
        // read the hidden one's entry.
        if (!options.shown[option]) continue;
        row.x[option] = kLeft + slot * (w + 1);
        row.width[option] = w;
        ++slot;
    }
    row.x[3] = kLeft + slot * (w + 1);
    row.width[3] = w;
    return row;
}
