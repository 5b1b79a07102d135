#pragma once
// The sharing host's rules for what peers may see and fetch of the local shares ("%d::%s" entries of
// FileShareInfo joined by "||"): the share password (or the group right that waives it), the share a
// request names, and the walk to the item: from the share's parent folder (opened by its stored path)
// through the shared item itself and the names below it, each entered without following a link, so a
// link anywhere on the way (the shared item included) refuses the request. The check token, the
// listing and the offer are all read from the descriptor that walk opened; nothing outside a share is
// listed or offered.
#include "platform/file_system.h"
#include "platform/walked_item.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The option word of a buddy group that lets its members see the shares without the password.
constexpr int kSharesWithoutPassword = 10;

struct LocalShare {
    int number = 0;
    std::string path;
};

std::vector<LocalShare> ParseLocalShares(const std::string& fileShareInfo);

// The request behind the password part of a body ("<scrambled password>||<request>"), or nothing when
// the password part is wrong, or missing while a password is set and the requester is not exempt.
std::optional<std::string> TakeSharePassword(const std::string& body, const std::string& storedPassword,
                                             bool exempt);

// The walk of a peer-given path below the share's parent folder ("\share\sub"; "\" alone is the parent
// folder, which is no item of the share): its first name must be the shared item's own, no name may be
// empty, "." or ".." or hold '/' or a drive. Its names are empty when refused.
WalkedItem WalkInsideShare(const LocalShare& share, const std::string& relative);

// What the shared item itself is, walked to as above: its entry and its size (a folder's total within
// folderLimitMs, 0 when that runs out); false when a link lies where it was or it cannot be read.
bool ReadShareItem(const LocalShare& share, DWORD folderLimitMs, FileFindData& entry, std::uint64_t& size);

// The folder-listing request "%d::%s::%s" (share number, token, relative folder): the listing of the
// first share whose folder passes, entries "%d::%s::%d::%s::%s" joined by "||" below the length limit;
// empty when refused. Links in the folder are not listed: a request through one is refused.
std::string BuildSharedFolderListing(const std::vector<LocalShare>& shares, const std::string& request);

// The items a download request asks for, walked to and checked (their device and inode recorded):
// top-level items "%d_%s" joined by ';' (0x93), or "<folder>>" and items "%d<%s<%s" (0x97). Items that
// fail a check are left out.
std::vector<WalkedItem> ResolveRequestedShares(const std::vector<LocalShare>& shares,
                                               const std::string& request);
std::vector<WalkedItem> ResolveRequestedFolderItems(const std::vector<LocalShare>& shares,
                                                    const std::string& request);
