/*
 * Turns the items of the plug-in table into entries of a Qt menu and keeps them current. Inserting
 * copies the items of one kind, sorts them and follows each path level by level, reusing or
 * creating submenus; it also connects the menu's opening to the pass that asks the callbacks for
 * state and caption. The command id stored in each action is its only tie to the table, so an item
 * removed meanwhile is simply not found. New actions and submenus are children of the menu they go
 * into and are destroyed with it.
 */
#include "controls/plugin_menus.h"

#include "controls/command_table.h"
#include "controls/icon_menu.h"
#include "platform/text_encoding.h"

#include <QAction>
#include <QMenu>

#include <limits>
#include <vector>

namespace {

// Marks the entries of the submenus that plug-in paths made: they open whatever the window says of
// its own items.
constexpr char kPluginSubmenu[] = "pluginSubmenu";

struct LevelText {
    std::string text;
    bool separatorBefore = false;
    bool separatorAfter = false;
};

// Strips each "||" from the text, but only one at the very start or end asks for a separator:
// "||Send||" gives "Send" with both flags set, "A||B" gives "AB" with none, and "||" alone sets
// both flags with an empty text.
LevelText ParseLevel(const std::string& level)
{
    LevelText parsed;
    if (level.size() >= 2) {
        parsed.separatorBefore = level.compare(0, 2, "||") == 0;
        parsed.separatorAfter = level.compare(level.size() - 2, 2, "||") == 0;
    }
    for (std::size_t i = 0; i < level.size();) {
        if (level.compare(i, 2, "||") == 0) {
            i += 2;
        } else {
            parsed.text += level[i++];
        }
    }
    return parsed;
}

// The action at pos, or null for the end of the menu.
QAction* ActionAt(QMenu* menu, int pos)
{
    const QList<QAction*> actions = menu->actions();
    return pos >= 0 && pos < actions.size() ? actions[pos] : nullptr;
}

void InsertSeparatorAt(QMenu* menu, int pos)
{
    menu->insertSeparator(ActionAt(menu, pos));
}

void InsertCommandAt(QMenu* menu, int pos, const std::string& text, std::int32_t id)
{
    auto* action = new QAction(GbkToQString(text), menu);
    action->setData(id);
    menu->insertAction(ActionAt(menu, pos), action);
}

QMenu* InsertSubmenuAt(QMenu* menu, int pos, const std::string& text)
{
    auto* submenu = new QMenu(GbkToQString(text), menu);
    // The mark goes on the submenu's entry in the parent menu, where UpdatePluginMenuItems() looks
    // for it.
    menu->insertMenu(ActionAt(menu, pos), submenu)->setProperty(kPluginSubmenu, true);
    return submenu;
}

QMenu* SubmenuAt(QMenu* menu, int pos)
{
    QAction* action = ActionAt(menu, pos);
    return action != nullptr ? action->menu() : nullptr;
}

void InsertItem(QMenu* menu, const PluginMenuItem& item)
{
    const std::vector<std::string> levels = SplitMenuPath(item.path);
    QMenu* target = menu;
    // The anchor places the first level only. Deeper down, the level's own text, "||" marks
    // included, is looked up: for "Tools@@Send", "Send" goes before an entry of that name inside
    // "Tools", or at the end when there is none.
    std::string lookUp = item.anchor;
    for (std::size_t j = 0; j < levels.size(); ++j) {
        // The level before matched an entry without a submenu: the rest of the path is passed over
        // and the item is not inserted.
        if (target == nullptr) continue;
        int pos = FindMenuItemPosition(target, lookUp);
        const LevelText level = ParseLevel(levels[j]);
        const int end = static_cast<int>(target->actions().size());
        if (j + 1 == levels.size()) {
            // With three entries and no anchor found, "||Send||" puts a separator at 3, the
            // command at 4 and a separator at 5. Before an anchor at 1 the places are 1, 2 and 3,
            // and the anchor moves to 4.
            if (pos == -1) pos = end;
            if (level.separatorBefore) InsertSeparatorAt(target, pos++);
            InsertCommandAt(target, pos++, level.text, item.id);
            if (level.separatorAfter) InsertSeparatorAt(target, pos);
        } else if (pos == -1) {
            // Appended with its separators, around the submenu's own entry.
            if (level.separatorBefore) target->addSeparator();
            // Looked up without the marks, as the entry was created, so that several items with
            // the same path share one submenu.
            int p = FindMenuItemPosition(target, level.text);
            if (p == -1) {
                // Counted again, since a separator may have been added after end was taken.
                p = static_cast<int>(target->actions().size());
                InsertSubmenuAt(target, p, level.text);
            }
            // Kept because target moves into the submenu, while the closing separator belongs
            // beside its entry.
            QMenu* parent = target;
            target = SubmenuAt(target, p);
            if (level.separatorAfter) parent->addSeparator();
        } else {
            // A submenu placed before a found anchor takes no separators.
            int p = FindMenuItemPosition(target, level.text);
            // A submenu that exists already is used where it stands and is not moved to the
            // anchor.
            if (p == -1) {
                InsertSubmenuAt(target, pos, level.text);
                p = pos;
            }
            target = SubmenuAt(target, p);
        }
        lookUp = j + 1 < levels.size() ? levels[j + 1] : std::string();
    }
}

}  // namespace

int FindMenuItemPosition(QMenu* menu, const std::string& text)
{
    if (menu == nullptr) return -1;
    const QString wanted = GbkToQString(text);
    const QList<QAction*> actions = menu->actions();
    // Separators count in the position but have no text to be named by: an empty anchor appends.
    for (int i = 0; i < actions.size(); ++i)
        if (!actions[i]->isSeparator() && actions[i]->text() == wanted) return i;
    return -1;
}

void InsertPluginMenuItems(std::int32_t kind, QMenu* menu)
{
    if (menu == nullptr) return;
    std::vector<PluginMenuItem> items;
    for (const PluginMenuItem& item : PluginMenuItems())
        if (item.kind == kind) items.push_back(item);
    if (items.empty()) return;
    // An exchange sort: equal orders keep the places this procedure gives them.
    for (std::size_t i = 0; i + 1 < items.size(); ++i)
        for (std::size_t j = i + 1; j < items.size(); ++j)
            if (items[i].order > items[j].order) std::swap(items[i], items[j]);
    // The sort can turn equal orders round: a (2), b (2), c (1) becomes c, b, a, because the swap
    // with c carries a past b. Items go in one after another, so a later one can use an entry made
    // by an earlier one as its anchor or submenu.
    for (const PluginMenuItem& item : items) InsertItem(menu, item);
    // The menu is also the connection's context, so the connection ends with it. Call this once
    // per menu and kind: a second call would insert the items again.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] { UpdatePluginMenuItems(menu); });
}

void UpdatePluginMenuItems(QMenu* menu)
{
    for (QAction* action : menu->actions()) {
        if (QMenu* submenu = action->menu()) {
            // Submenus are brought up to date along with the top menu, since only that one is
            // connected. The window's own submenus are searched too, but their entries keep their
            // enabled state.
            UpdatePluginMenuItems(submenu);
            if (action->property(kPluginSubmenu).toBool()) action->setEnabled(true);
            continue;
        }
        if (action->isSeparator()) continue;
        const int id = CommandIdOf(action);
        // The table decides, not the number alone: a window may use ids above 40000 for commands
        // of its own.
        if (id < static_cast<int>(kFirstPluginCommand) || FindPluginMenuItem(static_cast<UINT>(id)) == nullptr) continue;
        // A window's own state pass knows nothing of these items: they show as added unless asked.
        if (id > static_cast<int>(kLastUpdatedPluginCommand)) {
            action->setEnabled(true);
            action->setChecked(false);
            continue;
        }
        PluginItemUpdate update;
        // An item whose callback gives no answer keeps the state and text it has.
        if (!AskPluginMenuItem(static_cast<UINT>(id), update)) continue;
        // Checkable comes first because Qt does not check an action that is not checkable. State 1
        // gives a greyed entry without a check, 2 an enabled and checked one, 0 an enabled plain
        // one.
        action->setCheckable(update.state == 2);
        action->setChecked(update.state == 2);
        action->setEnabled(update.state != 1);
        if (!update.caption.empty()) action->setText(GbkToQString(update.caption));
    }
}

void AddPluginCommands(CommandTable& commands, std::vector<std::int32_t> kinds, PluginSelectionMaker makeSelection)
{
    // The range has no upper end because ids above 42000 still carry commands; that limit concerns
    // state only. The handler owns kinds and makeSelection, so whatever makeSelection refers to
    // must live as long as the command table can call it.
    commands.Add(kFirstPluginCommand, std::numeric_limits<UINT>::max(),
                 [kinds = std::move(kinds), makeSelection = std::move(makeSelection)](UINT id) {
                     RunPluginMenuCommand(id, kinds, makeSelection);
                 });
}
