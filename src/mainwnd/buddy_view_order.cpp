// The panel's buddy order and the list's column sort.
#include "common/settings.h"
#include "common/string_helpers.h"
#include "controls/skinned_header.h"
#include "controls/user_list_ctrl.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "net/buddy_order.h"
#include "net/msg_engine.h"
#include "platform/text_encoding.h"

#include <QHeaderView>
#include <QTableWidgetItem>

namespace {

// Without settings the rules keep their defaults. They are built anew for each comparison, so a
// changed setting counts from the next one.
BuddyOrderRules OrderRulesOf(const CSettings* settings)
{
    BuddyOrderRules rules;
    if (settings != nullptr) {
        rules.sortFlags = settings->SORT_STR;
        rules.ownGroup = FixedFieldText(settings->GROUPNAMESTR_STR);
    }
    return rules;
}

constexpr std::size_t kMaxCaptionLength = 255;

}  // namespace

// Binary searches in the list rely on this order, so a new key or direction needs a refill before
// the next row is placed or looked up.
int CBuddyPanelDlg::CompareBuddies(BuddyRecord* a, BuddyRecord* b)
{
    return CompareBuddiesBy(a, b, m_nListSortKey, m_bListSortDescending);
}

int CBuddyPanelDlg::CompareBuddiesBy(BuddyRecord* a, BuddyRecord* b, int key, BOOL descending)
{
    return CompareBuddyRecords(a, b, key, descending, OrderRulesOf(m_engine.Settings()));
}

void CBuddyPanelDlg::OnListColumnClick(int column)
{
    if (m_list == nullptr || column < 0 || column >= m_list->columnCount()) return;
    // The direction flips at each click on a valid column, even a different one from before.
    m_bListSortDescending = !m_bListSortDescending;
    const QTableWidgetItem* header = m_list->horizontalHeaderItem(column);
    std::string caption = header != nullptr ? QStringToGbk(header->text()) : std::string();
    if (caption.size() > kMaxCaptionLength) caption.resize(kMaxCaptionLength);
    const int key = SortKeyOfColumnCaption(caption);
    // A caption without a sort key keeps the old key, so the click just reverses the order.
    if (key >= 0) m_nListSortKey = key;
    RefillList();
}
