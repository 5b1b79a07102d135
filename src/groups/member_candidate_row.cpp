/*
 * Turns the host list into candidate rows for a group's member list. Each usable buddy record is
 * filtered, then copied into a row of its own, so the rows hold no pointers back into the host
 * list.
 */
#include "groups/member_candidate_row.h"

#include "common/string_helpers.h"
#include "net/message_commands.h"

#include <string_view>

std::vector<MemberCandidateRow> CandidateRowsFromHostList(const CBuddyList& hosts, const char* localKey,
                                                          DWORD localAddress, CandidateFields fields)
{
    const std::string_view ownKey = localKey != nullptr ? TrimRightWhiteSpace(localKey) : std::string_view();
    std::vector<MemberCandidateRow> rows;
    for (int i = hosts.GetCount() - 1; i >= 0; --i) {
        const BuddyRecord* buddy = hosts.GetAt(i);
        if (buddy == nullptr || buddy->extensionLevel == 0) continue;
        // Both keys lose trailing white space before the comparison, so padding on either side
        // does not hide the local user's own record.
        const bool own = TrimRightWhiteSpace(FixedFieldText(buddy->identity)) == ownKey;
        // The refusal flag is ignored for the own record, which keeps the local user among the
        // candidates.
        if ((buddy->status & kStatusRefusesGroupAdd) != 0 && !own) continue;
        MemberCandidateRow row;
        row.icon = buddy->headIcon + 1;
        CopyFixedField(row.displayName, buddy->displayName);
        CopyFixedField(row.peerGroup, buddy->peerGroup);
        CopyFixedField(row.userName, buddy->userName);
        CopyFixedField(row.hostName, buddy->hostName);
        // Optional fields that were not asked for stay empty strings from the row's initialisers.
        if (fields.localGroup) CopyFixedField(row.localGroup, buddy->localGroup);
        if (fields.memberKey) CopyFixedField(row.memberKey, buddy->identity);
        row.address = buddy->address;
        // Preselection goes by address, whereas the refusal exemption above goes by key.
        row.selected = buddy->address == localAddress;
        rows.push_back(row);
    }
    return rows;
}
