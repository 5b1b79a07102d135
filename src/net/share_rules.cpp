/*
 * Turns what a peer sends into items opened below a share's parent folder, and leaves out what
 * does not pass. Stored text becomes LocalShare records first; a request then picks a share by
 * number, ShareItself or WalkInsideShare makes a WalkedItem with the share's pins, and kind, size
 * and time are read from the descriptor the walk opened. Each request hands one start tick down,
 * so its folder counts draw on the same time. Nothing is kept between calls. Refusals come back as
 * empty results, nullopt or false, while RefusalOf works out a reason for the user.
 */
#include "net/share_rules.h"

#include "common/date_time_text.h"
#include "common/file_helpers.h"
#include "common/path_helpers.h"
#include "common/string_helpers.h"
#include "platform/clock.h"
#include "platform/own_places.h"

#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>

namespace {

// A listing ends at 15982 bytes at most, because AppendListedEntries keeps the length plus one
// below this.
constexpr std::size_t kFolderListingRoom = 15984;

const LocalShare* FirstShare(const std::vector<LocalShare>& shares, const std::string& numberText)
{
    // atoi stops at the first character that is no digit: "3x" looks for share 3, and text without
    // a number for share 0. Among shares with the same number the earliest wins.
    const int number = std::atoi(numberText.c_str());
    for (const LocalShare& share : shares)
        if (share.number == number) return &share;
    return nullptr;
}

std::string ListingLine(int number, const std::string& name, bool isFile, std::uint64_t size, std::int64_t time)
{
    return std::to_string(number) + "::" + name + "::" + (isFile ? "1" : "0") + "::" + std::to_string(size) +
           "::" + FormatLocalTime(time, "%Y-%m-%d %H:%M:%S");
}

// The shared item itself: its parent folder, as the user stored it and passed by its pins, and its own
// name; no names when it has no pins.
WalkedItem ShareItself(const LocalShare& share)
{
    const SharePlace place = PlaceOfShare(share.path);
    WalkedItem item{place.folder, {place.name}};
    SharePins pins = PartSharePins(share.path, share.pins);
    item.basePins = std::move(pins.place);
    item.firstPin = pins.item;
    // Empty names are the refusal that callers test. Without this an unpinned share would be
    // walked with nothing to check its folders against.
    if (item.base.empty() || share.pins.empty()) item.names.clear();
    return item;
}

ShareRefusal RefusalOfErrno(int error)
{
    // On Linux, opening a link with O_NOFOLLOW gives ELOOP, or ENOTDIR when O_DIRECTORY is asked
    // for as well, so both read as a link.
    if (error == ELOOP || error == ENOTDIR) return ShareRefusal::kLinkOnPath;
    if (error == ESTALE) return ShareRefusal::kPathChanged;
    if (error == ENOENT) return ShareRefusal::kMissing;
    return ShareRefusal::kNotPinned;
}

bool IsFolderEntry(const FileFindData& entry)
{
    return (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A folder's size, counted in the open folder itself until limitMs after startTick; 0 after it.
std::uint64_t FolderSizeOf(int folderFd, DWORD startTick, DWORD limitMs)
{
    return GetFolderSize(DescriptorPath(folderFd), TRUE, "", startTick, limitMs);
}

// The item a walk opened, when its last write prints as the token: its entry, read from the descriptor.
bool ReadWithToken(int fd, const WalkedItem& item, const std::string& token, FileFindData& entry)
{
    // The token holds hour and minute only: a write at 14:05:59 prints as "14:05" whatever its
    // day. A negative descriptor fails before anything is read.
    return fd >= 0 && ReadFileInfoOf(fd, item.names.back(), entry) &&
           FormatLocalTime(entry.lastWriteTime, "%H:%M") == token;
}

// The entries of an open folder that a request can reach, as "%d::%s::%d::%s::%s" lines each followed
// by "||", appended to the listing while they fit its room: links are left out (a walk through one is
// refused), so are the program's own places, folder sizes are counted in the folder entered by descriptor within the request's counting
// time (0 after it), and nothing is done for entries that would not fit. False when some did not.
bool AppendListedEntries(int number, int folderFd, DWORD requestTick, std::string& listing)
{
    std::vector<FileFindData> entries;
    // A folder that cannot be listed counts as complete, so the caller sends its ".." line alone.
    if (!ListFolderAt(folderFd, entries)) return true;
    const OwnPlaceSet own = OwnPlaceSet::Now();
    for (const FileFindData& entry : entries) {
        if ((entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || own.Holds(entry)) continue;
        std::uint64_t size = entry.size;
        if (IsFolderEntry(entry)) {
            WalkedItem sub{DescriptorPath(folderFd), {entry.name}};
            const HeldDescriptor fd(WalkTo(sub));
            FileFindData now;
            // Swapped for a link (or anything else) since it was listed: left out.
            if (!fd.IsOpen() || !ReadFileInfoOf(fd.Get(), entry.name, now) || !IsFolderEntry(now)) continue;
            size = FolderSizeOf(fd.Get(), requestTick, kRequestCountingMs);
        }
        const std::string line =
            ListingLine(number, entry.name, !IsFolderEntry(entry), size, entry.lastWriteTime) + "||";
        // With 15900 bytes so far a line of 82 still goes in (15983), one of 83 does not (15984).
        // The first misfit ends the listing, even if a shorter entry follows.
        if (listing.size() + line.size() + 1 >= kFolderListingRoom) return false;
        listing += line;
    }
    return true;
}

}  // namespace

std::vector<LocalShare> ParseLocalShares(const std::string& fileShareInfo, const std::string& storedPins)
{
    const StoredSharePins pins = ParseSharePins(storedPins);
    std::vector<LocalShare> shares;
    for (const std::string& entry : SplitString(fileShareInfo, "||", false, true)) {
        // A path holding "::" cannot be told from its entry: it is skipped rather than served cut short.
        const std::vector<std::string> parts = SplitString(entry, "::", false, true);
        if (parts.size() != 2 || parts[1].empty()) continue;
        const auto pinned = pins.find(parts[1]);
        shares.push_back({std::atoi(parts[0].c_str()), parts[1], pinned != pins.end() ? pinned->second : FolderPins{}});
    }
    return shares;
}

std::string PinUnpinnedShares(const std::string& fileShareInfo, const std::string& storedPins)
{
    const StoredSharePins stored = ParseSharePins(storedPins);
    const bool foldersPinned = PinsHoldSharedFolders(storedPins);
    StoredSharePins kept;
    // Parsed without pins because only the paths are wanted: the lookup in stored has to tell a
    // path with no entry from one with an empty entry, which LocalShare cannot show.
    for (const LocalShare& share : ParseLocalShares(fileShareInfo, {})) {
        const auto pinned = stored.find(share.path);
        FolderPins pins;
        if (pinned != stored.end()) {
            // Stored pins are carried over and only added to. Taking them anew would accept
            // whatever folder stands at the path now.
            pins = pinned->second;
            if (!foldersPinned) PinSharedFolder(share.path, pins);
            StampPins(share.path, pins);
        } else if (!PinShare(share.path, pins)) {
            // Left without an entry, so a later call given this result tries to pin it again.
            continue;
        }
        kept[share.path] = std::move(pins);
    }
    return JoinSharePins(kept);
}

// The checks run from the path inwards and the first to fail gives the reason. An unpinned share
// is still looked up by its path as it resolves now, so that a missing item, a link or an own
// place is reported as such before kNotPinned.
ShareRefusal RefusalOf(const LocalShare& share)
{
    const SharePlace place = PlaceOfShare(share.path);
    if (place.folder.empty()) return ShareRefusal::kRootFolder;
    const SharePins pins = PartSharePins(share.path, share.pins);
    FolderPins taken;
    const FolderDescriptor folder = share.pins.empty() ? FolderDescriptor::PinResolvedPath(place.folder, taken)
                                                       : FolderDescriptor::PassPinnedPath(place.folder, pins.place);
    // errno has to be read before another call can overwrite it.
    if (!folder.IsOpen()) return RefusalOfErrno(errno);
    FolderEntryInfo item;
    if (!folder.InfoOf(place.name, item)) return RefusalOfErrno(errno);
    if (item.kind == FolderEntryKind::kLink) return ShareRefusal::kItemIsLink;
    const OwnPlaceSet own = OwnPlaceSet::Now();
    // The item is compared by device and inode, so another name for the same file is recognised
    // too; the second test covers an item lying inside an own place.
    if (own.Holds(FileIdentity{item.pin.device, item.pin.inode}) || own.Encloses(folder.Descriptor()))
        return ShareRefusal::kOwnPlace;
    if (share.pins.empty()) return ShareRefusal::kNotPinned;
    // A folder is served only as the one pinned; a shared file has no pin of its own.
    if (item.kind == FolderEntryKind::kFolder && (!pins.item || !PassesPin(item.pin, *pins.item)))
        return ShareRefusal::kItemChanged;
    return ShareRefusal::kNone;
}

const char* RefusalText(ShareRefusal refusal)
{
    switch (refusal) {
        case ShareRefusal::kNone:
            return "";
        case ShareRefusal::kRootFolder:
            return "根文件夹不能共享";
        case ShareRefusal::kLinkOnPath:
            return "它路径上的一个文件夹被换成了链接";
        case ShareRefusal::kPathChanged:
            return "它路径上的一个文件夹已不是添加共享时的那个（被移走或替换）";
        case ShareRefusal::kItemIsLink:
            return "它被换成了链接";
        case ShareRefusal::kItemChanged:
            return "它已不是添加共享时的那个文件夹（被移走或替换）";
        case ShareRefusal::kNotPinned:
            return "无法确认它的路径";
        case ShareRefusal::kMissing:
            return "它已不在原处";
        case ShareRefusal::kOwnPlace:
            return "它是本程序自己的设置、密钥或数据（或在其中），不能共享";
    }
    return "";
}

std::vector<std::string> OwnPlacesInShare(const LocalShare& share)
{
    WalkedItem item = ShareItself(share);
    if (item.names.empty()) return {};
    const FolderDescriptor folder = WalkToFolder(item);
    // Empty means either that nothing of the program's own lies inside or that the share could not
    // be opened as a folder.
    return folder.IsOpen() ? OwnPlaceSet::Now().Within(folder.Descriptor()) : std::vector<std::string>{};
}

std::optional<std::string> TakeSharePassword(const std::string& body, const std::string& storedPassword,
                                             bool exempt)
{
    const std::size_t separator = body.find("||");
    if (separator == std::string::npos) {
        // The waiver covers only a missing password part: an exempt sender who does send one must
        // still send the right one.
        if (!storedPassword.empty() && !exempt) return std::nullopt;
        return body;
    }
    // With a second separator the end of the password would be ambiguous, so "a||b||c" is refused
    // whatever is stored.
    if (body.find("||", separator + 2) != std::string::npos) return std::nullopt;
    if (body.compare(0, separator, storedPassword) != 0 || separator != storedPassword.size()) return std::nullopt;
    return body.substr(separator + 2);
}

WalkedItem WalkInsideShare(const LocalShare& share, const std::string& relative)
{
    WalkedItem item = ShareItself(share);
    // Only "\name\name..." below the parent folder: no drive, no "." or "..", no '/' in a name.
    if (item.names.empty() || relative.empty() || relative[0] != '\\' ||
        relative.find('/') != std::string::npos || relative.find(':') != std::string::npos ||
        relative.find('\0') != std::string::npos)
        return {};
    std::vector<std::string> names = SplitString(relative.substr(1), "\\", false, false);
    for (const std::string& name : names)
        if (name.empty() || name == "." || name == "..") return {};
    if (names.empty() || names[0] != item.names[0]) return {};
    // Only the names are replaced; the base folder and pins from ShareItself stay, so a deeper
    // path is checked against the same pins as the share.
    item.names = std::move(names);
    return item;
}

bool ReadShareItem(const LocalShare& share, DWORD folderLimitMs, FileFindData& entry, std::uint64_t& size)
{
    WalkedItem item = ShareItself(share);
    if (item.names.empty()) return false;
    const HeldDescriptor fd(WalkTo(item));
    if (!fd.IsOpen() || !ReadFileInfoOf(fd.Get(), item.names.back(), entry)) return false;
    size = IsFolderEntry(entry) ? FolderSizeOf(fd.Get(), GetTickCount(), folderLimitMs) : entry.size;
    return true;
}

std::string BuildSharedFolderListing(const std::vector<LocalShare>& shares, const std::string& request)
{
    const DWORD requestTick = GetTickCount();
    const std::vector<std::string> fields = SplitString(request, "::", true, true);
    if (fields.size() != 3) return {};
    const int number = std::atoi(fields[0].c_str());
    HeldDescriptor folder;
    FileFindData self;
    for (const LocalShare& share : shares) {
        // Compared as text, so "03" or "3x" names no share here although atoi reads 3 from both. A
        // share that fails below passes the turn to the next with the same number.
        if (std::to_string(share.number) != fields[0]) continue;
        WalkedItem item = WalkInsideShare(share, fields[2]);
        if (item.names.empty()) continue;
        HeldDescriptor fd(WalkTo(item));
        if (!ReadWithToken(fd.Get(), item, fields[1], self) || !IsFolderEntry(self)) continue;
        folder = std::move(fd);
        break;
    }
    if (!folder.IsOpen()) return {};
    // The folder's own line comes first, with size 0 and its own time. It also ensures that the
    // listing is not empty, so there are two characters to cut below.
    std::string listing = ListingLine(number, "..", false, 0, self.lastWriteTime) + "||";
    // A cut listing keeps the separator after its last whole entry.
    if (AppendListedEntries(number, folder.Get(), requestTick, listing)) listing.resize(listing.size() - 2);
    return listing;
}

std::optional<RequestedItem> WalkRequestedItem(WalkedItem item, DWORD requestTick, const std::string* token)
{
    if (item.names.empty()) return std::nullopt;
    const HeldDescriptor fd(WalkTo(item));
    // The move has to follow WalkTo, which records what it opened in item.
    RequestedItem checked{std::move(item), {}, 0};
    if (!fd.IsOpen() || !ReadFileInfoOf(fd.Get(), checked.walked.names.back(), checked.entry)) return std::nullopt;
    // Tested before any counting, so a stale token costs no folder count.
    if (token != nullptr && FormatLocalTime(checked.entry.lastWriteTime, "%H:%M") != *token) return std::nullopt;
    // A folder is counted in the folder the walk opened, within what is left of the request's time.
    checked.size = IsFolderEntry(checked.entry) ? FolderSizeOf(fd.Get(), requestTick, kRequestCountingMs)
                                                : checked.entry.size;
    return checked;
}

std::vector<RequestedItem> ResolveRequestedShares(const std::vector<LocalShare>& shares,
                                                  const std::string& request)
{
    // Taken once for all items: when the first folder's count uses 400 of the 500 ms, the folders
    // after it share the remaining 100.
    const DWORD requestTick = GetTickCount();
    std::vector<RequestedItem> items;
    for (const std::string& item : SplitString(request, ";", true, true)) {
        const std::vector<std::string> parts = SplitString(item, "_", true, true);
        if (parts.size() != 2) continue;
        const LocalShare* share = FirstShare(shares, parts[0]);
        if (share == nullptr) continue;
        if (std::optional<RequestedItem> checked = WalkRequestedItem(ShareItself(*share), requestTick, &parts[1]))
            items.push_back(std::move(*checked));
    }
    return items;
}

std::vector<RequestedItem> ResolveRequestedFolderItems(const std::vector<LocalShare>& shares,
                                                       const std::string& request)
{
    const DWORD requestTick = GetTickCount();
    std::vector<RequestedItem> items;
    const std::size_t separator = request.find('>');
    if (separator == std::string::npos) return items;
    const std::string folder = request.substr(0, separator);
    // The folder is walked to once a share, and held: its items, now and at their fetch, are opened in it.
    std::map<const LocalShare*, std::shared_ptr<const FolderDescriptor>> heldFolders;
    for (const std::string& item : SplitString(request.substr(separator + 1), ";", true, true)) {
        const std::vector<std::string> parts = SplitString(item, "<", true, true);
        // A backslash would make the item lie deeper than the folder named for the whole request,
        // which is the one held.
        if (parts.size() != 3 || parts[2].find('\\') != std::string::npos) continue;
        const LocalShare* share = FirstShare(shares, parts[0]);
        if (share == nullptr) continue;
        // Folder "\docs" and name "a.txt" give "\docs\a.txt"; for "\" the folder part is dropped,
        // giving "\a.txt" rather than two backslashes.
        const std::string relative = (folder == "\\" ? "" : folder) + "\\" + parts[2];
        WalkedItem walked = WalkInsideShare(*share, relative);
        if (walked.names.size() > 1) {
            auto held = heldFolders.find(share);
            if (held == heldFolders.end()) {
                WalkedItem above = walked;
                above.names.pop_back();
                FolderDescriptor opened = WalkToFolder(above);
                // A failed walk is stored as null, so later items of that share are skipped
                // without trying again.
                held = heldFolders.emplace(share, opened.IsOpen() ? std::make_shared<const FolderDescriptor>(
                                                                        std::move(opened))
                                                                  : nullptr).first;
            }
            if (held->second == nullptr) continue;
            // Shared ownership keeps the folder open until the last item that refers to it is
            // gone, beyond the end of this call.
            walked.heldFolder = held->second;
        }
        if (std::optional<RequestedItem> checked = WalkRequestedItem(std::move(walked), requestTick, &parts[1]))
            items.push_back(std::move(*checked));
    }
    return items;
}
