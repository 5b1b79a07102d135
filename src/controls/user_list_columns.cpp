/*
 * Turns an order string into columns and names the fields, both from one table.
 */
#include "controls/user_list_columns.h"

namespace {

struct FieldColumn {
    const char* caption;
    int fullWidth;  // its width when all six columns are shown in their own order
};

// A row's position is its field number and, plus one, its digit, so reordering the rows would
// change the meaning of stored order strings.
constexpr FieldColumn kFields[kUserFieldCount] = {
    {"用户名", 100}, {"主机", 100}, {"登录名", 100}, {"组名", 150}, {"自定义组名", 150}, {"IP地址", 100},
};
constexpr int kDefaultWidth = 100;

}  // namespace

std::vector<UserListColumn> ColumnsFromOrder(const std::string& order)
{
    std::vector<UserListColumn> columns;
    // "123456" gives widths 100, 100, 100, 150, 150 and 100, while "12345" gives five columns of
    // 100.
    const bool allInOrder = order == "123456";
    for (char digit : order) {
        if (digit < '1' || digit > '6') continue;
        const int field = digit - '1';
        columns.push_back({field, allInOrder ? kFields[field].fullWidth : kDefaultWidth});
    }
    return columns;
}

std::string UserFieldCaption(int field)
{
    if (field < 0 || field >= kUserFieldCount) return {};
    return kFields[field].caption;
}
