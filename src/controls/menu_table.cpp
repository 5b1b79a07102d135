/*
 * Builds nested QMenus from entry tables, then searches and updates them by walking the same tree.
 * AddEntries stores each command id as the action's data, and FindMenuCommand and ApplyStates read
 * it back through CommandIdOf.
 */
#include "controls/menu_table.h"

#include "controls/icon_menu.h"
#include "platform/text_encoding.h"

#include <QAction>
#include <QMenu>

namespace {

void AddEntries(QMenu* menu, const std::vector<MenuEntry>& entries)
{
    for (const MenuEntry& entry : entries) {
        // The null text is tested first, so such an entry becomes a separator whatever else it
        // holds. An entry with a text but an empty item list becomes a plain command.
        if (entry.text == nullptr) {
            menu->addSeparator();
        } else if (!entry.items.empty()) {
            QMenu* submenu = menu->addMenu(GbkToQString(entry.text));
            AddEntries(submenu, entry.items);
        } else {
            menu->addAction(GbkToQString(entry.text))->setData(static_cast<int>(entry.id));
        }
    }
}

// The state of a submenu's entry: enabled while any of its items is, so that a greyed first item
// (an empty "(无)" placeholder) does not hide the items after it.
CommandState ApplyStates(QMenu* menu, const std::function<CommandState(UINT)>& stateOf)
{
    // Starting disabled means that a submenu that is empty or holds only separators ends up
    // disabled.
    CommandState entry{false, false};
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        CommandState state{};
        if (QMenu* submenu = action->menu()) {
            state = ApplyStates(submenu, stateOf);
        } else {
            state = stateOf(static_cast<UINT>(CommandIdOf(action)));
            // The item is checkable only while checked, so an unchecked command stays an ordinary
            // item. Qt reports an action as checked only if it is checkable, so both calls are
            // needed.
            action->setCheckable(state.checked);
            action->setChecked(state.checked);
        }
        action->setEnabled(state.enabled);
        entry.enabled = entry.enabled || state.enabled;
    }
    return entry;
}

}  // namespace

std::unique_ptr<QMenu> BuildMenu(const std::vector<MenuEntry>& entries)
{
    auto menu = std::make_unique<QMenu>();
    AddEntries(menu.get(), entries);
    return menu;
}

QMenu* FindMenuItemByText(QMenu* menu, const std::string& text)
{
    const QString wanted = GbkToQString(text);
    for (QAction* action : menu->actions()) {
        QMenu* submenu = action->menu();
        if (submenu == nullptr) continue;
        // The title is compared before the submenu's own children, so an outer match wins over an
        // inner one. The match is exact, including ampersands.
        if (action->text() == wanted) return submenu;
        if (QMenu* found = FindMenuItemByText(submenu, text)) return found;
    }
    return nullptr;
}

QAction* FindMenuCommand(QMenu* menu, UINT id)
{
    for (QAction* action : menu->actions()) {
        // A submenu's own action is not compared with the id, only the items inside it; the first
        // match in menu order is returned.
        if (QMenu* submenu = action->menu()) {
            if (QAction* found = FindMenuCommand(submenu, id)) return found;
        } else if (!action->isSeparator() && static_cast<UINT>(CommandIdOf(action)) == id) {
            return action;
        }
    }
    return nullptr;
}

void UpdateMenuStates(QMenu* menu, const std::function<CommandState(UINT)>& stateOf)
{
    ApplyStates(menu, stateOf);
}
