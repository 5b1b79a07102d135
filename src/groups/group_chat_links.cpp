/*
 * Keeps one process-wide set of callbacks, empty until registration replaces the whole set.
 */
#include "groups/group_chat_links.h"

namespace {

GroupChatLinks& Links()
{
    static GroupChatLinks links;
    return links;
}

}  // namespace

void RegisterGroupChatLinks(GroupChatLinks links)
{
    Links() = std::move(links);
}

const GroupChatLinks& GetGroupChatLinks()
{
    return Links();
}
