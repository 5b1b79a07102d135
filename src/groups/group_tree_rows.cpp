#include "groups/group_tree_rows.h"

#include "net/buddy_notice.h"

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

int MemberItemImage(const BuddyRecord& member, int imageCount)
{
    // Members are always peers of this program's kind, for whom the notice icon rule is this one.
    return BuddyNoticeIcon(member, imageCount);
}
