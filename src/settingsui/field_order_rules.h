#pragma once
// The order strings of the page "显示设置": which buddy fields (digits 1 to 6) a line, the list's
// columns or the identity of other-subnet computers show, in display order. The page shows each as a
// list of ticked and unticked fields; these rules turn strings into such lists and back.
#include <string>
#include <vector>

struct OrderItem {
    int digit;
    bool ticked;
    bool operator==(const OrderItem&) const = default;
};

// The string's fields 1 to 6 first, ticked and in its order (a repeated digit repeats), then every
// field it lacks, unticked and in ascending order. Other characters are dropped.
std::vector<OrderItem> FieldOrderItems(const std::string& order);
// The identity fields in their fixed order 1, 3, 4, each ticked when the string holds its digit.
std::vector<OrderItem> MacFieldOrderItems(const std::string& order);
// The ticked digits from the top, at most 10; the default when none is ticked.
std::string ReadOrderItems(const std::vector<OrderItem>& items, const std::string& defaultOrder);
// Swaps the item with its neighbour above (or below); its new index, unchanged at either end.
int MoveOrderItem(std::vector<OrderItem>& items, int index, bool down);

// The template of the buddy tooltip that "默认" restores.
inline constexpr const char* kDefaultUserInfoTemplate =
    "用户名:##备注名##(##用户名##)\r\n主  机:##主机名##\r\n登录名:##登录名##\r\n组  名:##备注组名##(##对方组名##)\r\nIP地址:##IP地址##";
