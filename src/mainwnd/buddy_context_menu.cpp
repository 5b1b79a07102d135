// The buddy tree's right-click menu: the row becomes the selected caret row, the move-to-group
// submenu lists every group, the recent contacts fill their submenu, and the chosen command goes to
// the panel.
#include "common/settings.h"
#include "controls/icon_menu.h"
#include "mainwnd/buddy_menu.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/buddy_tree_ctrl.h"
#include "mainwnd/recent_contacts.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

std::unique_ptr<QMenu> CBuddyPanelDlg::MakeTreeMenu(TreeItem* row)
{
    // Plug-ins cannot add their items yet: the program loads no plug-ins.
    std::unique_ptr<QMenu> menu = BuildMenu(BuddyTreeMenuEntries());
    std::string autoGroup;
    const bool autoHeader = CBuddyTreeCtrl::IsAutoGroupHeader(row);
    if (autoHeader) {
        autoGroup = GroupNameOfHeader(row->text);
        if (autoGroup == kUngroupedPeers) autoGroup.clear();
    }
    if (m_pSettings != nullptr) {
        FillMoveToGroupItems(FindMenuItemByText(menu.get(), "把好友移动到组..."), m_pSettings->MemberGroups,
                             autoHeader ? &autoGroup : nullptr);
        FillRecentContactItems(FindMenuItemByText(menu.get(), "最近联系人"), m_pSettings->LASTPERSON_STR);
    }
    UpdateMenuStates(menu.get(), [this](UINT id) { return BuddyCommandState(id); });
    return menu;
}

void CBuddyPanelDlg::OnTreeRightClick(const QPoint& point)
{
    if (m_tree == nullptr) return;
    HTREEITEM row = m_tree->HitTest(point);
    // The empty area's menu is the panel's "more" menu, which the panel does not have yet.
    if (row == nullptr) return;
    m_tree->SelectItemFocus(row);
    const std::unique_ptr<QMenu> menu = MakeTreeMenu(row);
    if (QAction* chosen = menu->exec(m_tree->viewport()->mapToGlobal(point)))
        SendMessage(WM_COMMAND, static_cast<WPARAM>(CommandIdOf(chosen)));
}
