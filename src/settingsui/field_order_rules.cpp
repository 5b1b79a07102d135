/*
 * Converts between a stored string of digits and the list of ticked and unticked items that a user
 * can reorder. One of two functions expands the string, MoveOrderItem changes the list, and
 * ReadOrderItems collapses it again.
 */
#include "settingsui/field_order_rules.h"

#include <algorithm>
#include <utility>

namespace {

constexpr int kFieldCount = 6;
constexpr std::size_t kMaxOrderLength = 10;

bool HoldsDigit(const std::string& order, int digit)
{
    return order.find(static_cast<char>('0' + digit)) != std::string::npos;
}

}  // namespace

std::vector<OrderItem> FieldOrderItems(const std::string& order)
{
    std::vector<OrderItem> items;
    // "31" gives 3 and 1 ticked, then 2, 4, 5 and 6 unticked.
    for (const char c : order)
        if (c >= '1' && c <= '0' + kFieldCount) items.push_back({c - '0', true});
    for (int digit = 1; digit <= kFieldCount; ++digit)
        if (!HoldsDigit(order, digit)) items.push_back({digit, false});
    return items;
}

std::vector<OrderItem> MacFieldOrderItems(const std::string& order)
{
    std::vector<OrderItem> items;
    for (const int digit : {1, 3, 4})
        items.push_back({digit, HoldsDigit(order, digit)});
    return items;
}

std::string ReadOrderItems(const std::vector<OrderItem>& items, const std::string& defaultOrder)
{
    std::string order;
    for (const OrderItem& item : items)
        if (item.ticked) order += std::to_string(item.digit);
    // Repeated digits can tick more than ten items; the first ten are kept.
    if (order.size() > kMaxOrderLength) order.resize(kMaxOrderLength);
    return order.empty() ? defaultOrder : order;
}

int MoveOrderItem(std::vector<OrderItem>& items, int index, bool down)
{
    const int other = down ? index + 1 : index - 1;
    // Also covers index -1, so a caller without a selection gets -1 back.
    if (index < 0 || other < 0 || other >= static_cast<int>(items.size())) return index;
    std::swap(items[static_cast<std::size_t>(index)], items[static_cast<std::size_t>(other)]);
    return other;
}
