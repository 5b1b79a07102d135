#pragma once
// What the rows of the group tree show and how a row is told apart: the create entry, one row per
// group room, its "群内组织" node and the online members under it. Window-free; a member's row reads as
// in the room's window (GroupMemberLabel, groups/group_chat_texts.h).
#include "net/buddy_record.h"
#include "platform/win_types.h"

#include <string>

// Images of the shared head-image list that the tree's own rows use.
inline constexpr int kGroupImage = 85;
inline constexpr int kMemberNodeImage = 86;
inline constexpr int kCreateGroupImage = 88;

inline constexpr const char* kCreateGroupText = "创建一个群";
inline constexpr const char* kMemberNodeText = "群内组织";

// A row is told apart by its image: every image that is none of the three above is a member's.
enum class GroupTreeRowKind { kCreateEntry, kGroup, kMemberNode, kMember };
GroupTreeRowKind GroupTreeRowKindOf(int image);

// The group's row: its name, or "%s(%d条新信息)" while unread messages wait.
std::string GroupItemText(const std::string& name, int unreadCount);

// A member's image in a list of imageCount images: head icon + 1, else its second head icon + 1,
// whichever the list holds, else 1.
int MemberItemImage(const BuddyRecord& member, int imageCount);
