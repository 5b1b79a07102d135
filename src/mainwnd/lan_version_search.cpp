/*
 * Picks one of the hosts announcing the highest extension level above the program's own, and words
 * the notice about it.
 */
#include "mainwnd/lan_version_search.h"

#include "net/buddy_record.h"
#include "net/packet.h"

#include <arpa/inet.h>
#include <cstdio>
#include <vector>

const BuddyRecord* FindNewerLanVersion(const CBuddyList& hosts, int pick,
                                       const std::function<bool(const BuddyRecord&)>& trusted)
{
    LONG highest = kOwnExtensionLevel;
    std::vector<const BuddyRecord*> newest;
    for (int i = 0; i < hosts.GetCount(); ++i) {
        const BuddyRecord* buddy = hosts.GetAt(i);
        // The highest level starts at the program's own, so equal hosts pass the first test and
        // need the second.
        if (buddy == nullptr || buddy->extensionLevel < highest || buddy->extensionLevel == kOwnExtensionLevel ||
            !trusted(*buddy))
            continue;
        // A higher level drops the hosts gathered so far: own+1, own+3, own+3 leaves the last two.
        if (buddy->extensionLevel > highest) newest.clear();
        highest = buddy->extensionLevel;
        newest.push_back(buddy);
    }
    // The unsigned cast keeps the index in range for a negative pick.
    return newest.empty() ? nullptr : newest[static_cast<unsigned>(pick) % newest.size()];
}

std::string FormatLanVersionNotice(const BuddyRecord& buddy)
{
    in_addr address{};
    address.s_addr = buddy.address;
    char details[512];
    std::snprintf(details, sizeof details, "用户名:%s\r\n主机名:%s\r\nIP地址:%s\r\n组名:%s",
                  buddy.displayName, buddy.hostName, inet_ntoa(address), buddy.peerGroup);
    return std::string("Tovik检测到局域网内有更高版本!该用户是:\r\n") + details;
}
