// The plug-ins' items of the buddy panel's menus: the tree's and the list's learn the buddies (or the
// group) the menu was opened on; the "更多" menu's get no selection.
#include "chat/plugin_user_keys.h"
#include "controls/plugin_menus.h"
#include "controls/user_list_ctrl.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/buddy_tree_ctrl.h"

#include <QItemSelectionModel>

#include <set>

void CBuddyPanelDlg::RegisterPluginCommands()
{
    AddPluginCommands(m_commands, {TK_MenuBuddyTree, TK_MenuBuddyList, TK_MenuPanelMore},
                      [this](std::int32_t kind) { return PluginSelection(kind); });
}

ComPtr<IDispatch> CBuddyPanelDlg::PluginSelection(std::int32_t kind) const
{
    std::vector<PluginDataSet> sets;
    if (kind == TK_MenuBuddyTree && m_tree != nullptr) {
        HTREEITEM caret = m_tree->GetCaretItem();
        if (caret != nullptr && m_tree->BuddyOfItem(caret) == nullptr) {
            sets.push_back({{"TK_SelIsGroup", 1},
                            {"TK_SelAutoGroup", CBuddyTreeCtrl::IsOwnGroupHeader(caret) ? 0 : 1},
                            {"TK_SelGroupName", GroupNameOfHeader(caret->text)}});
        } else if (caret != nullptr) {
            // Every selected buddy in tree order; selected group headers add nothing.
            for (HTREEITEM item = m_tree->GetFirstSelectedItem(); item != nullptr; item = m_tree->GetNextSelectedItem(item)) {
                const BuddyRecord* buddy = m_tree->BuddyOfItem(item);
                if (buddy == nullptr) continue;
                PluginDataSet set{{"TK_SelIsGroup", 0}};
                const PluginDataSet user = PluginUserItemsOf(*buddy);
                set.insert(set.end(), user.begin(), user.end());
                sets.push_back(std::move(set));
            }
        }
    } else if (kind == TK_MenuBuddyList && m_list != nullptr) {
        std::set<int> rows;
        for (const QModelIndex& index : m_list->selectionModel()->selectedRows()) rows.insert(index.row());
        for (const int row : rows)
            if (const BuddyRecord* buddy = BuddyOfListRow(row)) sets.push_back(PluginUserItemsOf(*buddy));
    } else {
        return {};
    }
    return MakePluginDataCollection(sets);
}
