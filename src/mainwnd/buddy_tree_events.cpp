// The panel's answers to clicks in the buddy tree: a header folds or unfolds its group, a buddy row
// is shown double height in the small-image tree, a double click opens the buddy's chat.
#include "common/settings.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/buddy_tree_ctrl.h"
#include "net/msg_engine.h"

#include <QPoint>

void CBuddyPanelDlg::OnTreeClick(const QPoint& point)
{
    if (m_tree == nullptr) return;
    m_tree->setFocus(Qt::MouseFocusReason);
    HTREEITEM row = m_tree->HitTest(point);
    if (row == nullptr) return;
    if (m_tree->BuddyOfItem(row) == nullptr) {
        m_tree->ToggleGroup(GroupNameOfHeader(row->text), row->bold);
        return;
    }
    if (m_engine.Settings() == nullptr || m_engine.Settings()->SmallIconSelShowLarge == 0 ||
        m_tree->HasLargeImages())
        return;
    HTREEITEM enlarged = m_tree->m_hEnlargedRow;
    if (enlarged != nullptr && enlarged != row && m_tree->GetItemIntegral(enlarged) != 1)
        m_tree->SetItemIntegral(enlarged, 1);
    if (m_tree->GetItemIntegral(row) != 2) m_tree->SetItemIntegral(row, 2);
    m_tree->m_hEnlargedRow = row;
}

void CBuddyPanelDlg::OnTreeDblClick(const QPoint& point)
{
    if (m_tree == nullptr) return;
    if (BuddyRecord* buddy = m_tree->BuddyOfItem(m_tree->HitTest(point))) OpenChatWith(buddy);
}
