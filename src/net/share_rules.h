#pragma once
// The sharing host's rules for what peers may see and fetch of the local shares ("%d::%s" entries of
// FileShareInfo joined by "||"): the share password (or the group right that waives it), the share a
// request names, and the walk to the item: from "/" to the share's parent folder, each folder on the
// way checked against the pin taken when the share was added, then through the shared item itself
// (a shared folder checked against its pin too) and the names below it, each entered without following
// a link, so a link anywhere on the way (the shared item included) or a folder swapped on the share's
// own path (the shared folder included) refuses the request. The check token, the
// listing and the offer are all read from the descriptor that walk opened; nothing outside a share is
// listed or offered, and nothing of the program's own (platform/own_places.h) inside one.
#include "net/share_pins.h"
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
    FolderPins pins;  // of the folders of its place, then of itself when a folder; none: it is not served
};

// The shares of the stored list, each with its stored pins.
std::vector<LocalShare> ParseLocalShares(const std::string& fileShareInfo, const std::string& storedPins);

// The stored pins with pins taken now for the shares stored without them (settings from before pins
// were kept, or edited by hand), shared folders' own pins added to pins stored before those were kept,
// stamps added to pins stored before those were kept (StampPins),
// and without the pins of paths no longer shared.
std::string PinUnpinnedShares(const std::string& fileShareInfo, const std::string& storedPins);

// Why a share is not served, as the user is told.
enum class ShareRefusal {
    kNone,
    kRootFolder,   // the root folder, or a path that is not absolute
    kLinkOnPath,   // a folder of its path was swapped for a link
    kPathChanged,  // a folder of its path is another than when it was added
    kItemIsLink,   // the shared item itself was swapped for a link
    kItemChanged,  // another folder stands in the shared folder's place (or in a shared file's)
    kNotPinned,    // its path could not be pinned when it was added or found
    kMissing,      // it is gone (not told: the user may have removed it)
    kOwnPlace,     // it is one of the program's own folders or files, or lies in one
};
ShareRefusal RefusalOf(const LocalShare& share);
const char* RefusalText(ShareRefusal refusal);

// The program's own places that lie inside a shared folder, by path: what it serves without them.
std::vector<std::string> OwnPlacesInShare(const LocalShare& share);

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
// empty when refused. Links in the folder are not listed: a request through one is refused. Entries
// that would not fit are not looked at, and folder sizes are counted within kRequestCountingMs in all.
std::string BuildSharedFolderListing(const std::vector<LocalShare>& shares, const std::string& request);

constexpr DWORD kRequestCountingMs = 500;

// An item of a download request as its one walk found it: the walk (device and inode recorded), the
// item's entry and its size (a folder's as counted within the request's time, 0 when that ran out).
struct RequestedItem {
    WalkedItem walked;
    FileFindData entry;
    std::uint64_t size = 0;
};

// Walks to the item once and reads what it is: its walk (device and inode recorded), its entry and its
// size, a folder's counted within kRequestCountingMs of requestTick. Nothing when the walk fails, or
// when a token is given and the item's last write does not print as it ("%H:%M").
std::optional<RequestedItem> WalkRequestedItem(WalkedItem item, DWORD requestTick,
                                               const std::string* token = nullptr);

// The items a download request asks for, walked to and checked: top-level items "%d_%s" joined by ';'
// (0x93), or "<folder>>" and items "%d<%s<%s" (0x97). Items that fail a check are left out; folder sizes
// of one request are counted within kRequestCountingMs in all.
std::vector<RequestedItem> ResolveRequestedShares(const std::vector<LocalShare>& shares,
                                                  const std::string& request);
std::vector<RequestedItem> ResolveRequestedFolderItems(const std::vector<LocalShare>& shares,
                                                       const std::string& request);
