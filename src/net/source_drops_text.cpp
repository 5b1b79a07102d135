/*
 * Builds one line of text from the named senders of a drop count, in the order they were counted.
 */
#include "net/source_drops_text.h"

#include "common/ip_address_text.h"
#include "common/string_helpers.h"
#include "net/buddy_list.h"

#include <arpa/inet.h>

std::string DroppedSendersText(const SourceDrops& drops, const CBuddyList* hosts)
{
    std::string text;
    for (std::size_t i = 0; i < drops.NamedCount(); ++i) {
        const DWORD address = drops.from[i];
        if (!text.empty()) text += "、";
        // Addresses are kept in network byte order, as the lookup below takes them; only the
        // formatting needs ntohl.
        text += FormatIpAddress(ntohl(address));
        const BuddyRecord* listed = hosts != nullptr ? hosts->FindFirstAt(address) : nullptr;
        if (listed != nullptr && listed->displayName[0] != '\0')
            text += " (" + std::string(FixedFieldText(listed->displayName)) + ")";
    }
    if (drops.from.size() > drops.NamedCount()) text += " 等";
    return text;
}
