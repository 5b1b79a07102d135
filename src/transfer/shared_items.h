#pragma once
// The items of another user's shares as its listings name them ("%d::%s::%d::%s::%s" entries joined by
// "||": share number, name, 1 file or 0 folder, size, last write "%Y-%m-%d %H:%M:%S"), and their order
// when a column of a share window is clicked. A listing comes from a peer: an entry is kept only when
// every field is well formed and its name is one plain component (or ".." for the way up).
#include "platform/win_types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The most items one listing gives; a listing of the allowed length holds far fewer.
inline constexpr std::size_t kMaxListedShareItems = 2048;
// The longest name kept, in bytes.
inline constexpr std::size_t kMaxSharedItemName = 260;

struct SharedItem {
    int shareId = 0;
    std::string name;
    bool isFile = false;
    std::int64_t size = 0;
    std::string modified;  // "%Y-%m-%d %H:%M:%S"
    // The public shares window's: who shares it ("%s(%s)%s(%s)%s") and the sharer's address and port.
    std::string source;
    DWORD address = 0;
    WORD port = 0;

    bool IsWayUp() const { return name == ".."; }
    // "%H:%M" of the last write: the sharer serves an item only while it still writes the same.
    std::string CheckToken() const;
};

// The well-formed entries of a listing, in its order, at most limit of them.
std::vector<SharedItem> ParseShareListing(std::string_view listing, std::size_t limit = kMaxListedShareItems);

// The columns of the share windows: name, type, size, last write, source (the public window's).
enum class SharedItemColumn { kName, kType, kSize, kModified, kSource };

// "文件", "目录", or "返回" for the way up.
const char* SharedItemKindText(const SharedItem& item);

// Sorts by the column, ascending or descending; the way up stays first.
void SortSharedItems(std::vector<SharedItem>& items, SharedItemColumn column, bool ascending);

// The direction of the next sort, shared by every share window: each click flips it.
bool NextShareSortAscending();
