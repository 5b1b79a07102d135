// Feeds arbitrary bytes as another user's share listing: every item kept has a name that is one plain
// component (or the way up), and the requests built from the items, at the top and inside a folder
// reached through them, stay below the request limit.
#include "transfer/received_name.h"
#include "transfer/share_browse.h"
#include "transfer/shared_items.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view listing(reinterpret_cast<const char*>(data), size);
    std::vector<SharedItem> items = ParseShareListing(listing, 64);
    if (items.size() > 64) std::abort();
    std::vector<const SharedItem*> ticked;
    ShareBrowseTrail trail;
    for (const SharedItem& item : items) {
        if (!item.IsWayUp() && CheckReceivedName(item.name).changed) std::abort();
        ticked.push_back(&item);
        trail.Enter(item);
    }
    for (const std::string& folder : {std::string(), trail.FolderPath()})
        if (const auto request = BuildShareDownloadRequest(ticked, folder, "pw"))
            if (request->body.size() >= kShareRequestLimit) std::abort();
    SortSharedItems(items, SharedItemColumn::kModified, true);
    return 0;
}
