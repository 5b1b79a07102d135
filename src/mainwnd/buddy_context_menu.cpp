// The panel's menus: the buddy tree's right-click menu (the row becomes the selected caret row, the
// move-to-group submenu lists every group), the list's, and the "更多" menu of the empty area. The
// recent contacts fill their submenu, and the chosen command goes to the panel.
#include "common/settings.h"
#include "controls/icon_menu.h"
#include "controls/plugin_menus.h"
#include "controls/user_list_ctrl.h"
#include "mainwnd/buddy_menu.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/buddy_tree_ctrl.h"
#include "mainwnd/recent_contacts.h"
#include "net/msg_engine.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

void CBuddyPanelDlg::PreparePanelMenu(QMenu* menu, std::int32_t pluginKind)
{
    if (m_engine.Settings() != nullptr)
        FillRecentContactItems(FindMenuItemByText(menu, "最近联系人"), m_engine.Settings()->LASTPERSON_STR);
    UpdateMenuStates(menu, [this](UINT id) { return BuddyCommandState(id); });
    InsertPluginMenuItems(pluginKind, menu);
}

std::unique_ptr<QMenu> CBuddyPanelDlg::MakeTreeMenu(TreeItem* row)
{
    std::unique_ptr<QMenu> menu = BuildMenu(BuddyTreeMenuEntries());
    std::string autoGroup;
    const bool autoHeader = CBuddyTreeCtrl::IsAutoGroupHeader(row);
    if (autoHeader) {
        autoGroup = GroupNameOfHeader(row->text);
        if (autoGroup == kUngroupedPeers) autoGroup.clear();
    }
    if (m_engine.Settings() != nullptr)
        FillMoveToGroupItems(FindMenuItemByText(menu.get(), "把好友移动到组..."),
                             m_engine.Settings()->MemberGroups, autoHeader ? &autoGroup : nullptr);
    PreparePanelMenu(menu.get(), TK_MenuBuddyTree);
    return menu;
}

std::unique_ptr<QMenu> CBuddyPanelDlg::MakeListMenu()
{
    std::unique_ptr<QMenu> menu = BuildMenu(BuddyListMenuEntries());
    if (m_engine.Settings() != nullptr)
        FillMoveToGroupItems(FindMenuItemByText(menu.get(), "把好友移动到组..."),
                             m_engine.Settings()->MemberGroups, nullptr);
    PreparePanelMenu(menu.get(), TK_MenuBuddyList);
    return menu;
}

std::unique_ptr<QMenu> CBuddyPanelDlg::MakeMoreMenu()
{
    std::unique_ptr<QMenu> menu = BuildMenu(PanelMoreMenuEntries());
    PreparePanelMenu(menu.get(), TK_MenuPanelMore);
    return menu;
}

void CBuddyPanelDlg::TrackPanelMenu(QMenu* menu, const QPoint& globalPoint)
{
    if (QAction* chosen = menu->exec(globalPoint))
        SendMessage(WM_COMMAND, static_cast<WPARAM>(CommandIdOf(chosen)));
}

void CBuddyPanelDlg::ShowMoreMenu()
{
    TrackPanelMenu(MakeMoreMenu().get(), QCursor::pos());
}

void CBuddyPanelDlg::OnTreeRightClick(const QPoint& point)
{
    if (m_tree == nullptr) return;
    HTREEITEM row = m_tree->HitTest(point);
    if (row == nullptr) {
        ShowMoreMenu();
        return;
    }
    m_tree->SelectItemFocus(row);
    TrackPanelMenu(MakeTreeMenu(row).get(), m_tree->viewport()->mapToGlobal(point));
}

void CBuddyPanelDlg::OnListRightClick(const QPoint& point)
{
    if (m_list == nullptr) return;
    const int row = m_list->indexAt(point).row();
    if (row < 0 || BuddyOfListRow(row) == nullptr) {
        ShowMoreMenu();
        return;
    }
    // A right click on a row that is not selected makes it the selection, as a left click would.
    if (!m_list->selectionModel()->isRowSelected(row, QModelIndex())) m_list->selectRow(row);
    TrackPanelMenu(MakeListMenu().get(), m_list->viewport()->mapToGlobal(point));
}
