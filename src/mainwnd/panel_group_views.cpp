// What the buddy panel does for the group panel: hands its tree to the group commands.
#include "groups/group_panel_dlg.h"
#include "mainwnd/buddy_panel_dlg.h"

GroupTreeView* CBuddyPanelDlg::GroupTree()
{
    return m_pGroupPanel != nullptr && m_pGroupPanel->GetSafeHwnd() != nullptr ? m_pGroupPanel : nullptr;
}
