#include "net/share_rules.h"

#include "common/date_time_text.h"
#include "common/file_helpers.h"
#include "common/path_helpers.h"
#include "common/string_helpers.h"
#include "platform/clock.h"
#include "platform/file_system.h"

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

std::string ResolveInsideShare(const LocalShare& share, const std::string& relative)
{
    // Only "\name\name..." below the parent folder: no drive, no "." or "..", no '/' in a name.
    if (relative.empty() || relative[0] != '\\' || relative.find('/') != std::string::npos ||
        relative.find(':') != std::string::npos || relative.find('\0') != std::string::npos)
        return {};
    std::string path = GetPathFolder(ToForwardSlashes(share.path));
    for (const std::string& name : SplitString(relative, "\\", false, true)) {
        if (name.empty()) continue;
        if (name == "." || name == "..") return {};
        path += (path.empty() || path.back() != '/' ? "/" : "") + name;
    }
    const std::string real = RealPath(path);
    return LiesWithin(RealPath(share.path), real) ? path : std::string();
}

std::string ShareTimeToken(const std::string& path)
{
    FileFindData info;
    if (!GetFileInfo(path, &info)) return {};
    return FormatLocalTime(info.lastWriteTime, "%H:%M");
}

std::string BuildSharedFolderListing(const std::vector<LocalShare>& shares, const std::string& request)
{
    const std::vector<std::string> fields = SplitString(request, "::", true, true);
    if (fields.size() != 3) return {};
    const int number = std::atoi(fields[0].c_str());
    std::string folder;
    for (const LocalShare& share : shares) {
        if (std::to_string(share.number) != fields[0]) continue;
        const std::string candidate = ResolveInsideShare(share, fields[2]);
        if (candidate.empty() || !IsDirectory(candidate) || ShareTimeToken(candidate) != fields[1]) continue;
        folder = candidate;
        break;
    }
    std::vector<FileFindData> entries;
    if (folder.empty() || !ListFolder(folder, entries)) return {};
    const std::string folderReal = RealPath(folder);
    std::vector<std::string> lines{ListingLine(number, "..", false, 0, 0)};
    FileFindData self;
    if (GetFileInfo(folder, &self)) lines[0] = ListingLine(number, "..", false, 0, self.lastWriteTime);
    for (const FileFindData& entry : entries) {
        const std::string full = folder + "/" + entry.name;
        // A link that leads out of the shared folder is not shown.
        if (!LiesWithin(folderReal, RealPath(full))) continue;
        FileFindData info;
        if (!GetFileInfo(full, &info)) continue;
        const bool isFolder = (info.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        const std::uint64_t size =
            isFolder ? GetFolderSize(full, TRUE, "", GetTickCount(), kFolderSizeLimitMs) : info.size;
        lines.push_back(ListingLine(number, entry.name, !isFolder, size, info.lastWriteTime));
    }
    std::string listing;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string line = lines[i] + (i + 1 < lines.size() ? "||" : "");
        if (listing.size() + line.size() + 1 >= kFolderListingRoom) break;
        listing += line;
    }
    return listing;
}

std::vector<std::string> ResolveRequestedShares(const std::vector<LocalShare>& shares, const std::string& request)
{
    std::vector<std::string> paths;
    for (const std::string& item : SplitString(request, ";", true, true)) {
        const std::vector<std::string> parts = SplitString(item, "_", true, true);
        if (parts.size() != 2) continue;
        const LocalShare* share = FirstShare(shares, parts[0]);
        if (share != nullptr && ShareTimeToken(share->path) == parts[1]) paths.push_back(share->path);
    }
    return paths;
}

std::vector<std::string> ResolveRequestedFolderItems(const std::vector<LocalShare>& shares,
                                                     const std::string& request)
{
    std::vector<std::string> paths;
    const std::size_t separator = request.find('>');
    if (separator == std::string::npos) return paths;
    const std::string folder = request.substr(0, separator);
    for (const std::string& item : SplitString(request.substr(separator + 1), ";", true, true)) {
        const std::vector<std::string> parts = SplitString(item, "<", true, true);
        if (parts.size() != 3 || parts[2].find('\\') != std::string::npos) continue;
        const LocalShare* share = FirstShare(shares, parts[0]);
        if (share == nullptr) continue;
        const std::string relative = (folder == "\\" ? "" : folder) + "\\" + parts[2];
        const std::string path = ResolveInsideShare(*share, relative);
        if (!path.empty() && ShareTimeToken(path) == parts[1]) paths.push_back(path);
    }
    return paths;
}
