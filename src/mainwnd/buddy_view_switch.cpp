// Rebuilding the active buddy view from the host list, and taking buddies out of it or redrawing them.
#include "chat/multi_chat_dlg.h"
#include "common/settings.h"
#include "controls/user_list_ctrl.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/buddy_tree_ctrl.h"
#include "mainwnd/shell_services.h"
#include "net/list_update_count.h"
#include "net/msg_engine.h"

int CBuddyPanelDlg::FindListRow(BuddyRecord* buddy)
{
    if (m_list == nullptr || buddy == nullptr) return -1;
    const auto holds = [&](int row) { return m_list->GetItemData(row) == reinterpret_cast<quintptr>(buddy); };
    // The list is in order, so the order finds the row; buddies that compare equal stand around it.
    const int count = m_list->GetItemCount();
    // The bounds are tested here, so both walks below end at the edges of the list as well as at
    // the first unequal buddy.
    const auto equalAt = [&](int row) {
        BuddyRecord* other = row >= 0 && row < count ? BuddyOfListRow(row) : nullptr;
        return other != nullptr && CompareBuddies(buddy, other) == 0;
    };
    // The insertion point may fall before, among or after the equal buddies, so the search goes
    // down from it and then up.
    const int found = GetListInsertIndex(buddy);
    for (int row = found; equalAt(row); ++row)
        if (holds(row)) return row;
    for (int row = found - 1; equalAt(row); --row)
        if (holds(row)) return row;
    // A buddy whose sort key changed since it was placed is found by a walk.
    for (int row = 0; row < count; ++row)
        if (holds(row)) return row;
    return -1;
}

// The item data is the record's address itself, stored by AddBuddyToView, so a record must not be
// freed while its row still stands.
BuddyRecord* CBuddyPanelDlg::BuddyOfListRow(int row) const
{
    return m_list != nullptr ? reinterpret_cast<BuddyRecord*>(m_list->GetItemData(row)) : nullptr;
}

// Without settings the tree is the view.
bool CBuddyPanelDlg::ShowsTree() const
{
    return m_engine.Settings() == nullptr || m_engine.Settings()->MembersShowMode != 0;
}

// During a fill the view being filled decides, not the one shown; otherwise refilling the list
// behind a shown tree would add the rows to the tree.
bool CBuddyPanelDlg::AddsToTree() const
{
    if (m_fillTarget != FillTarget::kShown) return m_fillTarget == FillTarget::kTree;
    return ShowsTree();
}

BOOL CBuddyPanelDlg::IsBuddyViewOpen() const
{
    const bool treeStyle = ShowsTree();
    return treeStyle ? m_tree != nullptr : m_list != nullptr;
}

// The setting must already hold the new style when this is called: the view it names is filled and
// shown, and the other is hidden.
void CBuddyPanelDlg::SwitchViewStyle()
{
    DumpHostListSoon();
    if (m_engine.Settings() == nullptr || !IsBuddyViewOpen()) return;
    const bool treeStyle = m_engine.Settings()->MembersShowMode != 0;
    QWidget* view = treeStyle ? static_cast<QWidget*>(m_tree) : static_cast<QWidget*>(m_list);
    QWidget* other = treeStyle ? static_cast<QWidget*>(m_list) : static_cast<QWidget*>(m_tree);
    LayOutViews(width(), height());
    // The view is filled before it is shown, so its old rows do not appear first.
    RefillBuddyView(FALSE);
    view->show();
    if (other != nullptr) other->hide();
    m_engine.ShowOnlineCount();
}

void CBuddyPanelDlg::RefillBuddyView(BOOL reapplyMemo)
{
    if (!IsBuddyViewOpen()) return;
    FillViewFromHostList(ShowsTree(), true, reapplyMemo);
}

void CBuddyPanelDlg::FillViewFromHostList(bool tree, bool completeIdentities, BOOL reapplyMemo)
{
    QWidget* view = tree ? static_cast<QWidget*>(m_tree) : static_cast<QWidget*>(m_list);
    if (view == nullptr) return;
    // Stays 0 until the fill is done; OfferOnlineNotice passes it on when it asks whether a notice
    // is wanted.
    m_bViewFilled = 0;
    if (tree)
        m_tree->ResetGroups(TRUE);
    else
        m_list->setRowCount(0);
    view->setUpdatesEnabled(false);
    // A count and not a flag, because AddBuddyToView raises and lowers it again for each row
    // inside this fill.
    ++ListUpdateCount;
    // Must come before the rows are placed, since memo names and memo groups decide where a buddy
    // goes.
    if (completeIdentities) CompleteIdentities(reapplyMemo);
    // The list may be refilled while the tree is shown: the rows go to the view being filled.
    m_fillTarget = tree ? FillTarget::kTree : FillTarget::kList;
    for (int i = 0; i < m_engine.Hosts().GetCount(); ++i) {
        BuddyRecord* buddy = m_engine.Hosts().GetAt(i);
        if (buddy == nullptr) continue;
        // The columns are sized once after the fill, not after every row of thousands.
        AddBuddyToView(buddy, FALSE, FALSE, FALSE);
    }
    // Back to the shown view, or buddies that come online later would go to the view filled last.
    m_fillTarget = FillTarget::kShown;
    view->setUpdatesEnabled(true);
    if (!tree) SizeListColumns();
    --ListUpdateCount;
    m_bViewFilled = 1;
}

void CBuddyPanelDlg::TakeBuddyOutOfView(BuddyRecord* buddy)
{
    // The multi-person window keeps its own list, so the buddy leaves it even when no buddy view
    // is open.
    if (CMultiChatDlg* multi = Shell().VisibleMultiChat(); multi != nullptr && buddy != nullptr) multi->RemoveUser(buddy);
    if (buddy == nullptr || !IsBuddyViewOpen()) return;
    DumpHostListSoon();
    if (ShowsTree()) {
        m_tree->RemoveBuddy(buddy);
        return;
    }
    // FindListRow gives -1 for a buddy without a row, and then nothing is removed.
    if (const int row = FindListRow(buddy); row >= 0) m_list->removeRow(row);
}

void CBuddyPanelDlg::ShowBuddyHeadIcon(BuddyRecord* buddy)
{
    if (buddy == nullptr || !IsBuddyViewOpen()) return;
    DumpHostListSoon();
    const int image = buddy->headIcon + 1;
    if (ShowsTree()) {
        m_tree->SetBuddyImage(buddy, image);
        return;
    }
    m_list->SetRowImage(FindListRow(buddy), image);
}

// Empties the views only; the host list is left as it is, so a refill can bring the rows back.
void CBuddyPanelDlg::ClearBuddyView()
{
    if (CMultiChatDlg* multi = Shell().VisibleMultiChat()) multi->RemoveAllUsers();
    if (!IsBuddyViewOpen()) return;
    DumpHostListSoon();
    if (ShowsTree())
        m_tree->ResetGroups(TRUE);
    else
        m_list->setRowCount(0);
}
