/*
 * Turns buddy records into the data sets handed to plug-ins: nine texts per user in a fixed order,
 * and one collection for a selection of users.
 */
#include "chat/plugin_user_keys.h"

#include "common/ip_address_text.h"
#include "common/string_helpers.h"
#include <arpa/inet.h>

PluginDataSet PluginUserItemsOf(const BuddyRecord& buddy)
{
    const auto text = [](const auto& field) { return std::string(FixedFieldText(field)); };
    // The record keeps its address in network byte order, so it is swapped before formatting.
    return PluginUserItems({text(buddy.displayName), text(buddy.hostName), FormatIpAddress(ntohl(buddy.address)),
                            text(buddy.identity), text(buddy.userName), text(buddy.localGroup), text(buddy.peerGroup),
                            text(buddy.announcedNickname), text(buddy.version)});
}

ComPtr<IDispatch> MakePluginUserSelection(const std::vector<const BuddyRecord*>& buddies)
{
    std::vector<PluginDataSet> sets;
    // Null entries are skipped, so the collection can hold fewer sets than the vector has entries.
    for (const BuddyRecord* buddy : buddies)
        if (buddy != nullptr) sets.push_back(PluginUserItemsOf(*buddy));
    return MakePluginDataCollection(sets);
}
