/*
 * Fills and reads a check list whose items stand in the same order as the candidate rows. That
 * shared order is the link between a tick and its row, since MemberChecks returns bare ticks
 * without any key.
 */
#include "groups/member_check_list.h"

#include "common/ip_address_text.h"
#include "common/string_helpers.h"
#include "controls/app_settings.h"
#include "controls/user_list_columns.h"
#include "controls/user_list_ctrl.h"

#include <arpa/inet.h>

#include <string>

void SetUpMemberCheckList(CUserListCtrl& list)
{
    list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES | LVS_EX_TRACKSELECT |
                          LVS_EX_FULLROWSELECT);
    list.UseAppImageList(FALSE);
    list.SetColumns("123456");
}

// Takes the rows by non-const reference because a corrected icon is written back into them.
void FillMemberCheckList(CUserListCtrl& list, std::vector<MemberCandidateRow>& rows)
{
    const ImageList* images = AppHeadImages(FALSE);
    // Without an image list the count is 0, so an icon of 0 or more falls back to 1.
    const int imageCount = images != nullptr ? static_cast<int>(images->size()) : 0;
    list.setRowCount(0);
    for (MemberCandidateRow& row : rows) {
        if (row.icon >= imageCount) row.icon = 1;
        // The order of these texts is the order of the list's fields. The address is held in
        // network order, hence ntohl before formatting.
        const std::vector<std::string> fields = {
            std::string(FixedFieldText(row.displayName)), std::string(FixedFieldText(row.hostName)),
            std::string(FixedFieldText(row.userName)),    std::string(FixedFieldText(row.peerGroup)),
            std::string(FixedFieldText(row.localGroup)),  FormatIpAddress(ntohl(row.address)),
        };
        // The list was emptied first, so the current count is the index of the row being appended,
        // and the tick goes to that same index.
        const int index = list.GetItemCount();
        list.SetRow(index, kUserFieldCount - 1, &fields, row.icon);
        list.SetCheck(index, row.selected);
    }
    list.AutoSizeColumns();
}

void SetMemberChecks(CUserListCtrl& list, const std::function<BOOL(BOOL)>& newCheck)
{
    // newCheck receives the present tick, which lets one loop serve setting, clearing and
    // inverting.
    for (int row = 0; row < list.GetItemCount(); ++row) list.SetCheck(row, newCheck(list.GetCheck(row)));
}

std::vector<BOOL> MemberChecks(const CUserListCtrl& list)
{
    std::vector<BOOL> ticks;
    for (int row = 0; row < list.GetItemCount(); ++row) ticks.push_back(list.GetCheck(row));
    return ticks;
}
