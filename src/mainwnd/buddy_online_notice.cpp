/*
 * Decides whether a buddy's coming online is announced and builds the text of that notice.
 * OnlineNoticeWanted tests the caller's context and the buddy's status first, and only then looks
 * up the buddy's group for the setting that applies. Nothing is kept between calls: the answers
 * come from the record, the settings and the context passed in.
 */
#include "mainwnd/buddy_online_notice.h"

#include "common/buddy_groups.h"
#include "common/ip_address_text.h"
#include "common/settings.h"
#include "common/settings_records.h"
#include "common/string_helpers.h"
#include "net/message_commands.h"

#include <arpa/inet.h>
#include <cstdint>
#include <cstdio>

namespace {

int OnlineNoticeSwitch(const CSettings& settings, const BuddyRecord& buddy)
{
    const int position = FindBuddyGroup(settings, std::string(FixedFieldText(buddy.localGroup)));
    // A group's own setting wins in both directions: with onlineNotice 0 it silences its members
    // even while NoTice is 1. A buddy whose group has no record falls through to NoTice.
    if (position >= 0 && settings.MemberGroups[position].ownOnlineNotice != 0)
        return settings.MemberGroups[position].onlineNotice;
    return settings.NoTice;
}

}  // namespace

BOOL OnlineNoticeWanted(const CSettings& settings, const BuddyRecord& buddy,
                        const OnlineNoticeContext& context)
{
    return buddy.address != context.ownAddress && context.announce && context.viewFilled == 1 &&
           context.presenceNotice != 0 && (buddy.status & kStatusNoEntryNotice) == 0 &&
           OnlineNoticeSwitch(settings, buddy) != 0;
}

std::string FormatOnlineNoticeText(const BuddyRecord& buddy)
{
    const std::string localGroup(FixedFieldText(buddy.localGroup));
    const std::string peerGroup(FixedFieldText(buddy.peerGroup));
    // The peer's own group is named only for a buddy still in the default group, and only if the
    // peer gave one. The reference binds to one of the two locals, so both must outlive the
    // formatting below.
    const std::string& group = localGroup == kMyFriendsGroup && !peerGroup.empty() ? peerGroup : localGroup;
    char text[512];
    // Text beyond 511 bytes is cut off, so very long names cost the group at the end first.
    std::snprintf(text, sizeof text, "用户名:%s\r\n主机:%s\r\n登录名:%s\r\nIP:%s\r\n组名:%s",
                  std::string(FixedFieldText(buddy.displayName)).c_str(),
                  std::string(FixedFieldText(buddy.hostName)).c_str(),
                  std::string(FixedFieldText(buddy.userName)).c_str(),
                  FormatIpAddress(ntohl(buddy.address)).c_str(), group.c_str());
    return text;
}
