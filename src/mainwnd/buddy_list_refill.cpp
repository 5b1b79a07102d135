// Refilling the list view from the host list, which places every buddy by the current order.
#include "common/settings.h"
#include "controls/user_list_ctrl.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/list_update_count.h"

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
    AdjustListColumns();
    --ListUpdateCount;
    m_bViewFilled = 1;
}

void CBuddyPanelDlg::AdjustListColumns()
{
    if (m_list == nullptr || m_pSettings == nullptr) return;
    if (m_pSettings->AutoWidth != 0) {
        m_list->AutoSizeColumns();
        return;
    }
    const int widths[] = {m_pSettings->SENDNICKNAME_STR, m_pSettings->SENDHOSTNAME_STR,
                          m_pSettings->SENDUSERNAME_STR, m_pSettings->SENDGROUPNAME_STR,
                          m_pSettings->SENDTYPENAME_STR, m_pSettings->SENDIPADDR_STR};
    m_list->SetColumnWidths(widths);
}
