/*
 * Builds, orders and evaluates the rows of a buddy picker without touching a window.
 * PluginPickRows makes the rows from the buddy list and sets the first ticks, SortPickRows
 * reorders them in place, and TickedAddresses with PickRefusal turns the ticks into the result or
 * a message. The dotted address is the form used both for matching the preset and for the result.
 */
#include "mainwnd/user_pick_rules.h"

#include "common/ip_address_text.h"
#include "common/string_helpers.h"
#include "net/buddy_list.h"

#include <arpa/inet.h>
#include <algorithm>
#include <utility>

namespace {

std::string DottedAddress(const BuddyPickRow& row)
{
    return FormatIpAddress(ntohl(row.address));
}

bool PresetTicks(const BuddyPickRow& row, bool all, const std::vector<std::string>& addresses)
{
    return all || std::find(addresses.begin(), addresses.end(), DottedAddress(row)) != addresses.end();
}

}  // namespace

int ComparePickRows(const BuddyPickRow& a, const BuddyPickRow& b, int column)
{
    switch (column) {
        case 0:
            return FixedFieldText(a.name).compare(FixedFieldText(b.name));
        case 1:
            return FixedFieldText(a.host).compare(FixedFieldText(b.host));
        case 2:
            return FixedFieldText(a.loginName).compare(FixedFieldText(b.loginName));
        case 3:
            return FixedFieldText(a.peerGroup).compare(FixedFieldText(b.peerGroup));
        case 4:
            return FixedFieldText(a.ownGroup).compare(FixedFieldText(b.ownGroup));
        case 5:
            return a.address < b.address ? -1 : (a.address > b.address ? 1 : 0);
        default:
            // An unknown column makes all rows equal, so sorting by it moves nothing.
            return 0;
    }
}

void SortPickRows(std::vector<BuddyPickRow>& rows, int column, bool ascending)
{
    const int direction = ascending ? 1 : -1;
    // Each pass leaves the row that belongs at i in place: 3, 1, 2 ascending becomes 1, 3, 2 and
    // then 1, 2, 3. Writing i + 1 < size() keeps an empty vector from wrapping size() - 1 round to
    // a huge number.
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
        for (std::size_t j = i + 1; j < rows.size(); ++j) {
            if (direction * ComparePickRows(rows[i], rows[j], column) > 0) std::swap(rows[i], rows[j]);
        }
    }
}

std::vector<BuddyPickRow> PluginPickRows(const CBuddyList& buddies, std::string_view preset,
                                         std::string_view group, bool extendedOnly)
{
    const bool all = MakeLowerAscii(TrimWhiteSpace(preset)) == "all";
    const std::vector<std::string> addresses = all ? std::vector<std::string>{} : SplitString(preset, "|", true, false);
    std::vector<BuddyPickRow> rows;
    for (int i = 0; i < buddies.GetCount(); ++i) {
        BuddyRecord* buddy = buddies.GetAt(i);
        // Extension level 0 marks a plain IPMSG client, which extendedOnly leaves out.
        if (buddy == nullptr || (extendedOnly && buddy->extensionLevel == 0)) continue;
        if (!group.empty() && FixedFieldText(buddy->localGroup) != group) continue;
        BuddyPickRow row = MakePickRow(buddy);
        row.icon = buddy->headIcon + 1;
        row.ticked = PresetTicks(row, all, addresses);
        rows.push_back(row);
    }
    return rows;
}

std::string TickedAddresses(const std::vector<BuddyPickRow>& rows, int* count)
{
    std::string picked;
    int ticked = 0;
    for (const BuddyPickRow& row : rows) {
        if (!row.ticked) continue;
        if (!picked.empty()) picked += '|';
        picked += DottedAddress(row);
        ++ticked;
    }
    if (count != nullptr) *count = ticked;
    return picked;
}

std::string PickRefusal(const std::string& picked, int count, long required)
{
    // Tested first, so picking nobody gives this message even when a number is required. With
    // required 2, a count of 3 is refused as well as a count of 1.
    if (picked.empty()) return "您还没有选择用户呢。";
    if (required != 0 && required != count)
        return "您必须得选择 " + std::to_string(required) + " 个用户,您目前选择了 " + std::to_string(count) + " 个用户。";
    return {};
}
