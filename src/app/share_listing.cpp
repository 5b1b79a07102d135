/*
 * Turns the stored share string into the listing text, with entries parted by "||" and fields by
 * "::". Each usable entry is looked up on disk and written as number, name, 0 for a folder or 1
 * for a file, size and time of last change, until the next one would not fit.
 */
#include "common/date_time_text.h"
#include "common/file_helpers.h"
#include "common/path_helpers.h"
#include "common/string_helpers.h"
#include "app/messenger_app.h"
#include "platform/clock.h"

#include <ctime>
#include <set>

namespace {

// A folder's size may take long on a large tree; a listing must not stall the engine.
constexpr DWORD kFolderSizeLimitMs = 2000;
constexpr std::size_t kListingRoom = 16383;

}  // namespace

std::string CMessengerApp::BuildShareListing(const std::string& shares) const
{
    std::string listing;
    std::set<std::string> listed;
    for (const std::string& entry : SplitString(shares, "||", false, false)) {
        const std::vector<std::string> parts = SplitString(entry, "::", false, true);
        // Paths are compared as written, so two spellings of one path both appear.
        if (parts.size() != 2 || listed.count(parts[1])) continue;
        FileFindData info;
        if (!GetFileInfo(parts[1], &info)) continue;
        // Marked as listed only once the path was found on disk.
        listed.insert(parts[1]);
        const BOOL isFolder = (info.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // The time limit is counted anew for each folder.
        const std::uint64_t size =
            isFolder ? GetFolderSize(parts[1], TRUE, "", GetTickCount(), kFolderSizeLimitMs) : info.size;
        const std::string line = IntToString(atoi(parts[0].c_str())) + "::" + GetPathFileName(parts[1]) +
                                 "::" + (isFolder ? "0" : "1") + "::" + std::to_string(size) +
                                 "::" + FormatLocalTime(info.lastWriteTime, "%Y-%m-%d %H:%M:%S");
        // The 2 is the "||" before all but the first: 100 characters and a line of 50 make 152.
        const std::size_t grown = listing.size() + (listing.empty() ? 0 : 2) + line.size();
        // The first line that does not fit ends the listing; later, shorter ones are not tried.
        if (grown >= kListingRoom) break;
        listing += (listing.empty() ? "" : "||") + line;
    }
    return listing;
}
