/*
 * Matches text without regard to ASCII case by putting both sides in upper case. FindKey prepares
 * the typed text once, the two match functions test it against the ticked fields, and
 * AddFindHistory uses the same key to recognise repeats.
 */
#include "mainwnd/buddy_find.h"

#include "common/ip_address_text.h"
#include "common/string_helpers.h"

#include <arpa/inet.h>

#include <algorithm>

namespace {

// The list's fixed columns of the fields.
constexpr int kNameColumn = 0;
constexpr int kHostColumn = 1;
constexpr int kLoginColumn = 2;
constexpr int kGroupColumn = 3;
constexpr int kAddressColumn = 4;

// Only the field is converted here, so the key must come from FindKey: a lower-case "bob" would
// not match "Bob".
bool Contains(std::string_view field, const std::string& key)
{
    return MakeUpperAscii(field).find(key) != std::string::npos;
}

}  // namespace

std::string FindKey(std::string_view typed)
{
    return MakeUpperAscii(TrimWhiteSpace(typed));
}

bool BuddyMatchesFind(const BuddyRecord& buddy, const std::string& key, const FindFieldOptions& options)
{
    // Stops at the first ticked field that matches; with no field ticked the result is false, even
    // for an empty key.
    return (options.userName && Contains(FixedFieldText(buddy.displayName), key)) ||
           (options.hostName && Contains(FixedFieldText(buddy.hostName), key)) ||
           (options.loginName && Contains(FixedFieldText(buddy.userName), key)) ||
           (options.groupName && Contains(FixedFieldText(buddy.peerGroup), key)) ||
           (options.address && Contains(FormatIpAddress(ntohl(buddy.address)), key));
}

bool ListRowMatchesFind(const std::function<std::string(int column)>& columnText, const std::string& key,
                        const FindFieldOptions& options)
{
    // A column's text is fetched only if its field is ticked and no earlier one matched.
    return (options.userName && Contains(columnText(kNameColumn), key)) ||
           (options.hostName && Contains(columnText(kHostColumn), key)) ||
           (options.loginName && Contains(columnText(kLoginColumn), key)) ||
           (options.groupName && Contains(columnText(kGroupColumn), key)) ||
           (options.address && Contains(columnText(kAddressColumn), key));
}

bool AddFindHistory(std::vector<std::string>& history, std::string_view typed)
{
    const std::string key = FindKey(typed);
    if (key.empty()) return false;
    if (std::any_of(history.begin(), history.end(), [&key](const std::string& entry) { return FindKey(entry) == key; }))
        return false;
    // Stored as typed, not in upper case: after "Bob", a later " BOB " is refused and "Bob" stays.
    history.emplace_back(TrimWhiteSpace(typed));
    return true;
}
