/*
 * Turns a sharer's listing text into checked items and orders them for display. ParseShareListing
 * cuts the text at "||" and hands each non-empty piece to ParseEntry, which rejects it when a
 * number, the name or the time does not pass. An accepted time keeps its fixed layout, and both
 * CheckToken and the sort by time depend on that. The sort direction is a single variable, shared
 * by the callers of NextShareSortAscending.
 */
#include "transfer/shared_items.h"

#include "common/string_helpers.h"
#include "transfer/received_name.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace {

// The whole text has to be the number: std::from_chars takes no leading blank or plus sign and
// reports overflow, and the stop check turns down "12a". value may have been written even when the
// result is false.
template <typename Number>
bool ParseNumber(std::string_view text, Number& value)
{
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && stop == end;
}

// The time as "%Y-%m-%d %H:%M:%S" with every field in its range; empty when it is not one.
std::string NormalisedTime(std::string_view text)
{
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
        text[16] != ':')
        return {};
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!ParseNumber(text.substr(0, 4), year) || !ParseNumber(text.substr(5, 2), month) ||
        !ParseNumber(text.substr(8, 2), day) || !ParseNumber(text.substr(11, 2), hour) ||
        !ParseNumber(text.substr(14, 2), minute) || !ParseNumber(text.substr(17, 2), second))
        return {};
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return {};
    return std::string(text);
}

// The peer's name when it is one plain component of at most kMaxSharedItemName bytes (".." only for
// the way up, a folder).
bool IsListedName(const std::string& name, bool isFile)
{
    if (name == "..") return !isFile;
    // Requests name an item in a path joined by backslashes, which a second byte 0x5C of a character would cut.
    if (name.size() > kMaxSharedItemName || name.find('\\') != std::string::npos) return false;
    const CheckedName checked = CheckReceivedName(name);
    return !checked.changed && checked.name == name;
}

// An entry holds share, name, file flag, size and time, as in "7::a.txt::1::2048::2024-05-01
// 09:30:00". On false the item may be half filled and has to be discarded.
bool ParseEntry(const std::string& entry, SharedItem& item)
{
    const std::vector<std::string> fields = SplitString(entry, "::", false, true);
    int isFile = 0;
    if (fields.size() != 5 || !ParseNumber(std::string_view(fields[0]), item.shareId) ||
        !ParseNumber(std::string_view(fields[2]), isFile) || (isFile != 0 && isFile != 1) ||
        !ParseNumber(std::string_view(fields[3]), item.size) || item.size < 0)
        return false;
    item.isFile = isFile == 1;
    item.name = fields[1];
    if (!IsListedName(item.name, item.isFile)) return false;
    item.modified = NormalisedTime(fields[4]);
    // The way up may come without a valid time; other items need one, as their check token is cut
    // from it.
    if (!item.IsWayUp()) return !item.modified.empty();
    item.size = 0;  // the way up shows neither size nor time
    item.modified.clear();
    return true;
}

bool Less(const SharedItem& a, const SharedItem& b, SharedItemColumn column)
{
    switch (column) {
        case SharedItemColumn::kName: return a.name < b.name;
        // The string_view makes this compare characters; two plain pointers would compare
        // addresses.
        case SharedItemColumn::kType: return std::string_view(SharedItemKindText(a)) < SharedItemKindText(b);
        case SharedItemColumn::kSize: return a.size < b.size;
        case SharedItemColumn::kModified: return a.modified < b.modified;  // the fixed form sorts as time
        case SharedItemColumn::kSource: return a.source < b.source;
    }
    return false;
}

bool g_shareSortAscending = false;

}  // namespace

std::string SharedItem::CheckToken() const
{
    // "2024-05-01 09:30:00" gives "09:30". The length test covers the way up, whose empty time
    // would make substr throw.
    return modified.size() >= 16 ? modified.substr(11, 5) : std::string();
}

std::vector<SharedItem> ParseShareListing(std::string_view listing, std::size_t limit)
{
    std::vector<SharedItem> items;
    std::size_t start = 0;
    // Only accepted entries count towards the limit. For the last piece end is the size, so start
    // passes it by 2 and the loop ends; an empty piece, as after a closing "||", is skipped.
    while (start <= listing.size() && items.size() < limit) {
        std::size_t end = listing.find("||", start);
        if (end == std::string_view::npos) end = listing.size();
        SharedItem item;
        if (end > start && ParseEntry(std::string(listing.substr(start, end - start)), item))
            items.push_back(std::move(item));
        start = end + 2;
    }
    return items;
}

const char* SharedItemKindText(const SharedItem& item)
{
    if (item.IsWayUp()) return "返回";
    return item.isFile ? "文件" : "目录";
}

void SortSharedItems(std::vector<SharedItem>& items, SharedItemColumn column, bool ascending)
{
    std::stable_sort(items.begin(), items.end(), [column, ascending](const SharedItem& a, const SharedItem& b) {
        // Decided before the direction is looked at, so the way up stays first in both.
        if (a.IsWayUp() != b.IsWayUp()) return a.IsWayUp();
        // Descending swaps the arguments instead of negating the result, as negation would put
        // equal items before each other and break the ordering std::stable_sort requires.
        return ascending ? Less(a, b, column) : Less(b, a, column);
    });
}

bool NextShareSortAscending()
{
    g_shareSortAscending = !g_shareSortAscending;
    return g_shareSortAscending;
}
