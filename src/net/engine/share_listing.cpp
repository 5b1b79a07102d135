#include "net/engine/share_listing.h"

#include "common/date_time_text.h"
#include "common/string_helpers.h"
#include "platform/clock.h"

#include <set>

namespace {

constexpr std::size_t kListingRoom = 16383;
constexpr DWORD kListingCountingMs = 2000;

}  // namespace

std::string BuildShareListing(const std::vector<LocalShare>& shares)
{
    const DWORD started = GetTickCount();
    std::string listing;
    std::set<std::string> listed;
    for (const LocalShare& share : shares) {
        if (listed.count(share.path)) continue;
        // The item itself, reached without following a link: one put where a share was is not listed.
        FileFindData info;
        std::uint64_t size = 0;
        // What is left of the listing's counting time; a folder after it is counted for a moment only.
        const DWORD spent = GetTickCount() - started;
        const DWORD left = spent < kListingCountingMs ? kListingCountingMs - spent : 1;
        if (!ReadShareItem(share, left, info, size)) continue;
        listed.insert(share.path);
        const bool isFolder = (info.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        const std::string line = IntToString(share.number) + "::" + info.name +
                                 "::" + (isFolder ? "0" : "1") + "::" + std::to_string(size) +
                                 "::" + FormatLocalTime(info.lastWriteTime, "%Y-%m-%d %H:%M:%S");
        const std::size_t grown = listing.size() + (listing.empty() ? 0 : 2) + line.size();
        if (grown >= kListingRoom) break;
        listing += (listing.empty() ? "" : "||") + line;
    }
    return listing;
}
