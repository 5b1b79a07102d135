#include "groups/group_tree_rows.h"

#include "common/ip_address_text.h"
#include "common/string_helpers.h"
#include "net/buddy_notice.h"

#include <arpa/inet.h>

GroupTreeRowKind GroupTreeRowKindOf(int image)
{
    switch (image) {
        case kCreateGroupImage:
            return GroupTreeRowKind::kCreateEntry;
        case kGroupImage:
            return GroupTreeRowKind::kGroup;
        case kMemberNodeImage:
            return GroupTreeRowKind::kMemberNode;
        default:
            return GroupTreeRowKind::kMember;
    }
}

std::string GroupItemText(const std::string& name, int unreadCount)
{
    if (unreadCount == 0) return name;
    return name + "(" + std::to_string(unreadCount) + "条新信息)";
}

std::string MemberItemText(const BuddyRecord& member)
{
    return std::string(FixedFieldText(member.displayName)) + "(" + std::string(FixedFieldText(member.identity)) +
           ")(" + std::string(FixedFieldText(member.hostName)) + ") " + FormatIpAddress(ntohl(member.address));
}

int MemberItemImage(const BuddyRecord& member, int imageCount)
{
    // Members are always peers of this program's kind, for whom the notice icon rule is this one.
    return BuddyNoticeIcon(member, imageCount);
}
