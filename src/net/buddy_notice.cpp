/*
 * Turns one buddy record into what notices, plug-in events and the chat log show of it: an icon
 * number, a link, a place and several texts. The link carries the identity or the address, the
 * place carries address and port, and ReadBuddyNoticePlace and IsNoticedHost later match them
 * against a record again. ShakeNotice joins icon, link and address lines into one NoticeRequest.
 * No state is kept between calls.
 */
#include "net/buddy_notice.h"
#include "common/ip_address_text.h"

#include "common/settings_records.h"
#include "common/string_helpers.h"
#include "net/font_tag.h"
#include "platform/date_time.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

// With count 10, head icon 8 gives image 9, the last one; head icon 9 is out of range, so the
// announced icon is tried under the same bound.
int BuddyNoticeIcon(const BuddyRecord& buddy, int count)
{
    if (buddy.extensionLevel == 0) return 0;
    // Icon numbers come from peers: any value, so compared without overflow and never below 0.
    if (buddy.headIcon >= 0 && buddy.headIcon < count - 1) return buddy.headIcon + 1;
    if (buddy.announcedHeadIcon >= 0 && buddy.announcedHeadIcon < count - 1)
        return buddy.announcedHeadIcon + 1;
    return 1;
}

std::string BuddyNoticeLink(const BuddyRecord& buddy)
{
    char link[64];
    // The identity may fill all 16 bytes without a terminator, hence the precision. The address
    // goes through LONG so that a set top bit prints as a sign: 0xC801A8C0 becomes
    // "#IP:-939415360".
    if (buddy.identity[0] == '\0')
        std::snprintf(link, sizeof link, "%s%ld", kBuddyLinkByAddress,
                      static_cast<long>(static_cast<LONG>(buddy.address)));
    else
        std::snprintf(link, sizeof link, "%s%.*s", kBuddyLinkByIdentity, static_cast<int>(sizeof buddy.identity),
                      buddy.identity);
    return link;
}

bool IsBuddyNoticeLink(const std::string& link)
{
    return link.starts_with(kBuddyLinkByAddress) || link.starts_with(kBuddyLinkByIdentity);
}

std::string BuddyNoticePlace(const HostId& host)
{
    return std::to_string(HostKey(host));
}

HostId ReadBuddyNoticePlace(const std::string& place)
{
    HostId host;
    // strtoull would also accept leading blanks and a sign, so any text with a non-digit is
    // refused here; the untouched host has address 0, which IsNoticedHost rejects.
    if (place.empty() || place.find_first_not_of("0123456789") != std::string::npos) return host;
    const std::uint64_t key = std::strtoull(place.c_str(), nullptr, 10);
    // Undoes HostKey: 65538 gives address 1 and port 2.
    host.address = static_cast<DWORD>(key >> 16 & 0xFFFFFFFF);
    host.port = static_cast<DWORD>(key & 0xFFFF);
    return host;
}

bool IsNoticedHost(const HostId& place, const std::string& identity, const BuddyRecord& host)
{
    // Without the address test, an absent place would match a record whose address and port are
    // both 0.
    return place.address != 0 && HostKey(host) == HostKey(place) &&
           (identity.empty() || FixedFieldText(host.identity) == identity);
}

std::string BuddyNoticeAddressLines(const BuddyRecord& buddy)
{
    return "对方IP:" + FormatIpAddress(ntohl(buddy.address)) + "\r\n对方组名:" +
           std::string(FixedFieldText(buddy.localGroup)) + "(" + std::string(FixedFieldText(buddy.peerGroup)) + ")";
}

NoticeRequest ShakeNotice(const BuddyRecord& buddy, int headIconCount, int lifetime)
{
    const std::string text = std::string(FixedFieldText(buddy.displayName)) + "(" +
                             std::string(FixedFieldText(buddy.hostName)) + ")给您发了一个闪屏振动.\r\n\r\n" +
                             BuddyNoticeAddressLines(buddy);
    NoticeRequest notice{"闪 屏 振 动", text, BuddyNoticeLink(buddy), BuddyNoticeIcon(buddy, headIconCount),
                         lifetime};
    // Copies just the HostId part of the record, which charges the notice to the sender's address.
    notice.source = buddy;
    return notice;
}

std::string MessageNoticeText(const BuddyRecord& buddy, const std::string& text, BOOL multiRecipient)
{
    const std::string shown(buddy.extensionLevel != 0 ? TextBeforeFontTag(text) : std::string_view(text));
    return std::string("发送人:") + buddy.displayName + "(" + buddy.hostName + ")\r\n发送内容" +
           (multiRecipient ? "(多人发送)" : "") + ":" + shown + "\r\n";
}

// Gives an empty name when the peer announces no group either, where LogGroupName keeps the
// default group's name.
std::string PluginGroupName(const BuddyRecord& buddy)
{
    const std::string local(FixedFieldText(buddy.localGroup));
    if (local.empty() || local == kMyFriendsGroup) return std::string(FixedFieldText(buddy.peerGroup));
    return local;
}

PluginReceivedText PluginReceivedTextOf(const BuddyRecord& buddy, std::string text, std::string fontTag)
{
    // The values are matched to the fields by position and all are strings, so a swapped pair
    // would still compile.
    return {std::string(FixedFieldText(buddy.displayName)),
            std::string(FixedFieldText(buddy.hostName)),
            PluginGroupName(buddy),
            FormatIpAddress(ntohl(buddy.address)),
            std::string(FixedFieldText(buddy.identity)),
            std::move(text),
            std::move(fontTag)};
}

std::string LogGroupName(const BuddyRecord& buddy)
{
    std::string group(FixedFieldText(buddy.localGroup));
    // For a group of blanks only, npos + 1 wraps to 0 and the whole text is erased.
    group.erase(group.find_last_not_of(' ') + 1);
    if (group == kMyFriendsGroup && buddy.peerGroup[0] != '\0') group = FixedFieldText(buddy.peerGroup);
    return group;
}

std::string CurrentTimeOfDay()
{
    // Read for every received message: two digits each without the cost of a format.
    const DateTime now = DateTime::Now();
    const auto digit = [](int value) { return static_cast<char>('0' + value % 10); };
    const char text[] = {digit(now.hour / 10),   digit(now.hour),   ':',
                         digit(now.minute / 10), digit(now.minute), ':',
                         digit(now.second / 10), digit(now.second)};
    // The array has no terminator, so its length must be passed.
    return std::string(text, sizeof text);
}
