#include "chat/chat_link_opening.h"

#include "common/string_helpers.h"
#include "platform/shell.h"

std::string OpenableMessageLink(const std::string& link)
{
    for (const char* scheme : {"http://", "https://", "ftp://", "mailto:"})
        if (StartsWithIgnoringCase(link, scheme) && link.size() > std::char_traits<char>::length(scheme))
            return link;
    if (StartsWithIgnoringCase(link, "www.")) return "http://" + link;
    return std::string();
}

bool OpenMessageLink(const std::string& link)
{
    const std::string address = OpenableMessageLink(link);
    return !address.empty() && OpenWithDesktopHandler(address).Started();
}
