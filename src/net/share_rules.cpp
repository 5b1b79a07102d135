#include "net/share_rules.h"

#include "common/date_time_text.h"
#include "common/file_helpers.h"
#include "common/path_helpers.h"
#include "common/string_helpers.h"
#include "platform/clock.h"

#include <cstdlib>

namespace {

constexpr DWORD kFolderSizeLimitMs = 500;
constexpr std::size_t kFolderListingRoom = 15984;

const LocalShare* FirstShare(const std::vector<LocalShare>& shares, const std::string& numberText)
{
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

// The shared item itself: its parent folder, as the user stored it, and its own name.
WalkedItem ShareItself(const LocalShare& share)
{
    std::string path = ToForwardSlashes(share.path);
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    WalkedItem item{GetPathFolder(path), {GetPathFileName(path)}};
    if (item.base.empty() || item.names[0].empty()) item.names.clear();
    return item;
}

bool IsFolderEntry(const FileFindData& entry)
{
    return (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A folder's size, counted in the open folder itself.
std::uint64_t FolderSizeOf(int folderFd, DWORD limitMs)
{
    return GetFolderSize(DescriptorPath(folderFd), TRUE, "", GetTickCount(), limitMs);
}

// The item a walk opened, when its last write prints as the token: its entry, read from the descriptor.
bool ReadWithToken(int fd, const WalkedItem& item, const std::string& token, FileFindData& entry)
{
    return fd >= 0 && ReadFileInfoOf(fd, item.names.back(), entry) &&
           FormatLocalTime(entry.lastWriteTime, "%H:%M") == token;
}

// The item walked to and checked against the token: its walk (device and inode recorded), or an empty
// one.
WalkedItem CheckedItem(WalkedItem item, const std::string& token)
{
    if (item.names.empty()) return item;
    const HeldDescriptor fd(WalkTo(item));
    FileFindData entry;
    if (!ReadWithToken(fd.Get(), item, token, entry)) item.names.clear();
    return item;
}

// The entries of an open folder that a request can reach, as "%d::%s::%d::%s::%s" lines: links are
// left out (a walk through one is refused), folder sizes are counted in the folder entered by
// descriptor.
std::vector<std::string> ListedEntries(int number, int folderFd)
{
    std::vector<FileFindData> entries;
    std::vector<std::string> lines;
    if (!ListFolderAt(folderFd, entries)) return lines;
    for (const FileFindData& entry : entries) {
        if ((entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) continue;
        std::uint64_t size = entry.size;
        if (IsFolderEntry(entry)) {
            WalkedItem sub{DescriptorPath(folderFd), {entry.name}};
            const HeldDescriptor fd(WalkTo(sub));
            FileFindData now;
            // Swapped for a link (or anything else) since it was listed: left out.
            if (!fd.IsOpen() || !ReadFileInfoOf(fd.Get(), entry.name, now) || !IsFolderEntry(now)) continue;
            size = FolderSizeOf(fd.Get(), kFolderSizeLimitMs);
        }
        lines.push_back(ListingLine(number, entry.name, !IsFolderEntry(entry), size, entry.lastWriteTime));
    }
    return lines;
}

}  // namespace

std::vector<LocalShare> ParseLocalShares(const std::string& fileShareInfo)
{
    std::vector<LocalShare> shares;
    for (const std::string& entry : SplitString(fileShareInfo, "||", false, true)) {
        // A path holding "::" cannot be told from its entry: it is skipped rather than served cut short.
        const std::vector<std::string> parts = SplitString(entry, "::", false, true);
        if (parts.size() != 2 || parts[1].empty()) continue;
        shares.push_back({std::atoi(parts[0].c_str()), parts[1]});
    }
    return shares;
}

std::optional<std::string> TakeSharePassword(const std::string& body, const std::string& storedPassword,
                                             bool exempt)
{
    const std::size_t separator = body.find("||");
    if (separator == std::string::npos) {
        if (!storedPassword.empty() && !exempt) return std::nullopt;
        return body;
    }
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
    item.names = std::move(names);
    return item;
}

bool ReadShareItem(const LocalShare& share, DWORD folderLimitMs, FileFindData& entry, std::uint64_t& size)
{
    WalkedItem item = ShareItself(share);
    if (item.names.empty()) return false;
    const HeldDescriptor fd(WalkTo(item));
    if (!fd.IsOpen() || !ReadFileInfoOf(fd.Get(), item.names.back(), entry)) return false;
    size = IsFolderEntry(entry) ? FolderSizeOf(fd.Get(), folderLimitMs) : entry.size;
    return true;
}

std::string BuildSharedFolderListing(const std::vector<LocalShare>& shares, const std::string& request)
{
    const std::vector<std::string> fields = SplitString(request, "::", true, true);
    if (fields.size() != 3) return {};
    const int number = std::atoi(fields[0].c_str());
    HeldDescriptor folder;
    FileFindData self;
    for (const LocalShare& share : shares) {
        if (std::to_string(share.number) != fields[0]) continue;
        WalkedItem item = WalkInsideShare(share, fields[2]);
        if (item.names.empty()) continue;
        HeldDescriptor fd(WalkTo(item));
        if (!ReadWithToken(fd.Get(), item, fields[1], self) || !IsFolderEntry(self)) continue;
        folder = std::move(fd);
        break;
    }
    if (!folder.IsOpen()) return {};
    std::vector<std::string> lines{ListingLine(number, "..", false, 0, self.lastWriteTime)};
    for (std::string& line : ListedEntries(number, folder.Get()))
        lines.push_back(std::move(line));
    std::string listing;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string line = lines[i] + (i + 1 < lines.size() ? "||" : "");
        if (listing.size() + line.size() + 1 >= kFolderListingRoom) break;
        listing += line;
    }
    return listing;
}

std::vector<WalkedItem> ResolveRequestedShares(const std::vector<LocalShare>& shares,
                                               const std::string& request)
{
    std::vector<WalkedItem> items;
    for (const std::string& item : SplitString(request, ";", true, true)) {
        const std::vector<std::string> parts = SplitString(item, "_", true, true);
        if (parts.size() != 2) continue;
        const LocalShare* share = FirstShare(shares, parts[0]);
        if (share == nullptr) continue;
        WalkedItem checked = CheckedItem(ShareItself(*share), parts[1]);
        if (!checked.names.empty()) items.push_back(std::move(checked));
    }
    return items;
}

std::vector<WalkedItem> ResolveRequestedFolderItems(const std::vector<LocalShare>& shares,
                                                    const std::string& request)
{
    std::vector<WalkedItem> items;
    const std::size_t separator = request.find('>');
    if (separator == std::string::npos) return items;
    const std::string folder = request.substr(0, separator);
    for (const std::string& item : SplitString(request.substr(separator + 1), ";", true, true)) {
        const std::vector<std::string> parts = SplitString(item, "<", true, true);
        if (parts.size() != 3 || parts[2].find('\\') != std::string::npos) continue;
        const LocalShare* share = FirstShare(shares, parts[0]);
        if (share == nullptr) continue;
        const std::string relative = (folder == "\\" ? "" : folder) + "\\" + parts[2];
        WalkedItem checked = CheckedItem(WalkInsideShare(*share, relative), parts[1]);
        if (!checked.names.empty()) items.push_back(std::move(checked));
    }
    return items;
}
