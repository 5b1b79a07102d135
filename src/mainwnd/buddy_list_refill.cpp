// Refilling the list view from the host list, which places every buddy by the current order.
#include "common/settings.h"
#include "controls/user_list_ctrl.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "net/list_update_count.h"

void CBuddyPanelDlg::RefillList()
{
    if (m_list == nullptr) return;
    m_bViewFilled = 0;
    m_list->setRowCount(0);
    m_list->setUpdatesEnabled(false);
    ++ListUpdateCount;
    for (int i = 0; i < m_buddyList.GetCount(); ++i)
        AddBuddyToView(m_buddyList.GetAt(i), FALSE, FALSE, FALSE);
    m_list->setUpdatesEnabled(true);
    SizeListColumns();
    --ListUpdateCount;
    m_bViewFilled = 1;
}
