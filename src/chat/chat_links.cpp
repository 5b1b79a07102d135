/*
 * Holds the one set of links that the chat window calls into, replaced as a whole by
 * RegisterChatLinks.
 */
#include "chat/chat_links.h"

namespace {
ChatLinks& Links()
{
    // Built on the first call, so it exists whichever source file asks first.
    static ChatLinks links;
    return links;
}
}  // namespace

void RegisterChatLinks(ChatLinks links)
{
    Links() = std::move(links);
}

const ChatLinks& GetChatLinks()
{
    return Links();
}
