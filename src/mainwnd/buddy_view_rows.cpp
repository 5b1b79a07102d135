// The rows of the active buddy view as text, for the test aid's dump and for tests.
#include "common/ip_address_text.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "controls/user_list_ctrl.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/buddy_tree_ctrl.h"
#include "net/msg_engine.h"

#include <arpa/inet.h>

namespace {

// Fields are parted by tabs: address, shown name, image number and group follow the word buddy.
// The address is stored in network byte order, hence ntohl.
std::string BuddyRowText(const BuddyRecord& buddy, int image, const std::string& group)
{
    return "buddy\t" + FormatIpAddress(ntohl(buddy.address)) + '\t' +
           std::string(FixedFieldText(buddy.displayName)) + '\t' + std::to_string(image) + '\t' + group;
}

}  // namespace

std::vector<std::string> CBuddyPanelDlg::DescribeBuddyView()
{
    std::vector<std::string> rows;
    if (!IsBuddyViewOpen()) return rows;
    if (ShowsTree()) {
        std::string group;
        for (HTREEITEM item = m_tree->GetRootItem(); item != nullptr; item = m_tree->GetNextItem(item)) {
            // Item data of zero marks a group header. Its text is kept for the buddies below it,
            // so the walk must go from top to bottom.
            if (const auto* buddy = reinterpret_cast<const BuddyRecord*>(m_tree->GetItemData(item))) {
                rows.push_back(BuddyRowText(*buddy, item->image, group));
            } else {
                group = item->text;
                rows.push_back("group\t" + group);
            }
        }
        return rows;
    }
    for (int row = 0; row < m_list->GetItemCount(); ++row) {
        // The list has no headers, so the group comes from the record itself, and rows without a
        // record are left out.
        if (const auto* buddy = reinterpret_cast<const BuddyRecord*>(m_list->GetItemData(row)))
            rows.push_back(BuddyRowText(*buddy, m_list->GetRowImage(row),
                                        std::string(FixedFieldText(buddy->localGroup))));
    }
    return rows;
}
