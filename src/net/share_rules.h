#pragma once
// The sharing host's rules for what peers may see and fetch of the local shares ("%d::%s" entries of
// FileShareInfo joined by "||"): the share password (or the group right that waives it), the share a
// request names, and containment: a peer-given path is taken only when it has no "..", "." or
// drive part, its names hold no '/', and its real path (links resolved) is the shared item itself or
// lies inside a shared folder. Nothing outside a share is listed or offered.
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

// The local path of a peer-given path below the share's parent folder ("\share\sub"; "\" alone is the
// parent folder), checked as above; empty when refused. The path is then the share or inside it.
std::string ResolveInsideShare(const LocalShare& share, const std::string& relative);

// "%H:%M" of a path's last write, the check token peers send back; empty when it cannot be read.
std::string ShareTimeToken(const std::string& path);

// The folder-listing request "%d::%s::%s" (share number, token, relative folder): the listing of the
// first share whose folder passes, entries "%d::%s::%d::%s::%s" joined by "||" below the length limit;
// empty when refused.
std::string BuildSharedFolderListing(const std::vector<LocalShare>& shares, const std::string& request);

// The local paths a download request asks for: top-level items "%d_%s" joined by ';' (0x93), or
// "<folder>>" and items "%d<%s<%s" (0x97). Items that fail a check are left out.
std::vector<std::string> ResolveRequestedShares(const std::vector<LocalShare>& shares, const std::string& request);
std::vector<std::string> ResolveRequestedFolderItems(const std::vector<LocalShare>& shares,
                                                     const std::string& request);
