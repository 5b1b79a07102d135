/*
 * Compares host identities and builds the texts that name a host or a user from the fixed-size
 * fields of a record. FormatHostDisplayText makes the one-line description, for which
 * MakeHostDisplayText chooses the record; ChatWindowTitle joins the results of NameWithClaimSign
 * and ChatGroupText into a caption.
 */
#include "net/host_display_text.h"

#include "common/ip_address_text.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "net/buddy_identity.h"
#include "net/buddy_list.h"
#include "net/message_commands.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <string_view>

namespace {

// Byte-wise comparison that folds ASCII letters only, whatever the process locale.
bool EqualsNoCase(std::string_view a, std::string_view b)
{
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    // The sizes are compared first, since std::equal reads as many characters from b as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return fold(x) == fold(y); });
}

std::string DottedAddress(DWORD address)
{
    // inet_ntop expects network byte order, so the address is passed as the record stores it.
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

}  // namespace

BOOL IsSameHostId(const HostId& a, const HostId& b)
{
    return EqualsNoCase(FixedFieldText(a.hostName), FixedFieldText(b.hostName)) &&
           EqualsNoCase(FixedFieldText(a.userName), FixedFieldText(b.userName));
}

std::string FormatHostDisplayText(const CSettings& settings, const BuddyRecord& record)
{
    const std::string_view nickname = FixedFieldText(record.displayName);
    const std::string_view userName = FixedFieldText(record.userName);
    const std::string_view group = FixedFieldText(record.peerGroup);

    std::string text;
    // Without a nickname the user name stands alone, with no brackets, whatever the setting says.
    if (nickname.empty()) {
        text = userName;
    } else if (settings.NICKNAMECHECK_STR == 1) {
        text = nickname;
    } else {
        text.append(nickname).append("[").append(userName).append("]");
    }
    text += ' ';
    if ((record.status & kStatusAbsent) != 0) text += '*';
    // The slash belongs to the group: group "Dev" on host "PC1" gives "(Dev/PC1", an empty group
    // just "(PC1".
    text.append("(").append(group).append(group.empty() ? "" : "/").append(FixedFieldText(record.hostName));
    if (settings.IPADDRCHECK_STR != 0) text.append("/").append(DottedAddress(record.address));
    text += ')';
    return text;
}

std::string MakeHostDisplayText(const CSettings& settings, const HostId& host, const CBuddyList* list)
{
    if (list != nullptr && list->GetCount() > 0) {
        const BuddyRecord* record = list->FindByAddress(&host);
        // Another user may be listed at the same address and port, so the names must match too
        // before the record's nickname and group are shown.
        if (record != nullptr && IsSameHostId(*record, host)) return FormatHostDisplayText(settings, *record);
    }
    BuddyRecord blank;
    static_cast<HostId&>(blank) = host;
    return FormatHostDisplayText(settings, blank);
}

std::string NameWithClaimSign(const BuddyRecord& buddy, const CSettings* settings)
{
    const std::string sign = settings != nullptr ? ClaimSign(buddy, *settings) : std::string();
    return std::string(FixedFieldText(buddy.displayName)) + (sign.empty() ? "" : "【" + sign + "】");
}

std::string ChatGroupText(const BuddyRecord& buddy)
{
    const std::string announced(TrimWhiteSpace(FixedFieldText(buddy.peerGroup)));
    if (buddy.extensionLevel == 0) return announced;
    // The catch-all group is no group the user gave.
    const std::string local(TrimWhiteSpace(FixedFieldText(buddy.localGroup)));
    // One name is enough when both agree: "Dev" and "Dev" give "Dev", while a local "Sales" goes
    // on to become "Sales(Dev)".
    if (local.empty() || local == kMyFriendsGroup || local == announced) return announced;
    // A peer that announces no group gets the local one without empty brackets.
    return announced.empty() ? local : local + "(" + announced + ")";
}

std::string ChatWindowTitle(const BuddyRecord& buddy, const CSettings* settings)
{
    // FormatIpAddress is given host byte order, unlike inet_ntop above, hence the ntohl.
    std::string title = "与 " + NameWithClaimSign(buddy, settings) + "(" +
                        std::string(FixedFieldText(buddy.hostName)) +
                        ") 对话中 (IP:" + FormatIpAddress(ntohl(buddy.address)) + ")";
    const std::string group = ChatGroupText(buddy);
    if (!group.empty()) title += " 组名:" + group;
    return title;
}
