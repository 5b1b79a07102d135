/*
 * Copies buddy records into rows and carries those rows to a list control and their ticks back.
 * Filling empties the list and appends in vector order, so list index and vector index are the
 * same. Ticks are written and read by that index alone, so the vector must keep its order and
 * length between showing the rows and reading the ticks.
 */
#include "mainwnd/buddy_pick_row.h"

#include "common/ip_address_text.h"
#include "common/string_helpers.h"
#include "controls/user_list_columns.h"
#include "controls/user_list_ctrl.h"
#include "controls/app_settings.h"

#include <arpa/inet.h>
#include <algorithm>
#include <cstring>
#include <string>

BuddyPickRow MakePickRow(BuddyRecord* buddy)
{
    BuddyPickRow row;
    // Head icon 4 gives image 5, which keeps image 0 free for level 0.
    row.icon = buddy->extensionLevel == 0 ? 0 : buddy->headIcon + 1;
    row.record = buddy;
    CopyFixedField(row.name, buddy->displayName);
    CopyFixedField(row.peerGroup, buddy->peerGroup);
    CopyFixedField(row.loginName, buddy->userName);
    CopyFixedField(row.host, buddy->hostName);
    CopyFixedField(row.ownGroup, buddy->localGroup);
    CopyFixedField(row.identity, buddy->identity);
    row.address = buddy->address;
    row.port = buddy->port;
    return row;
}

void FillPickRows(CUserListCtrl* list, const std::vector<BuddyPickRow>& rows)
{
    const ImageList* large = AppHeadImages(TRUE);
    // Without an image list the count is 0 and the rows get image 1. With 10 images, icon 9 is
    // kept and icon 10 becomes 1.
    const int iconCount = large != nullptr ? static_cast<int>(large->size()) : 0;
    list->setRowCount(0);
    for (const BuddyPickRow& row : rows) {
        const std::vector<std::string> fields = {
            std::string(FixedFieldText(row.name)),      std::string(FixedFieldText(row.host)),
            std::string(FixedFieldText(row.loginName)), std::string(FixedFieldText(row.peerGroup)),
            std::string(FixedFieldText(row.ownGroup)),  FormatIpAddress(ntohl(row.address)),
        };
        const int index = list->GetItemCount();
        list->SetRow(index, kUserFieldCount - 1, &fields, row.icon < iconCount ? row.icon : 1);
        // A bare pointer: the record has to outlive its use through the row.
        list->SetItemData(index, reinterpret_cast<quintptr>(row.record));
    }
}

void ShowTickedPickRows(CUserListCtrl* list, const std::vector<BuddyPickRow>& rows)
{
    FillPickRows(list, rows);
    for (std::size_t i = 0; i < rows.size(); ++i)
        list->SetCheck(static_cast<int>(i), rows[i].ticked);
    list->AutoSizeColumns();
}

void ReadPickTicks(const CUserListCtrl* list, std::vector<BuddyPickRow>& rows)
{
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i].ticked = list->GetCheck(static_cast<int>(i));
}
