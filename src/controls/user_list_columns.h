#pragma once
// The column-order string of the user lists: each digit '1'..'6' asks for the column of one of the six
// fields of a user row, in the string's order. The settings keep the string (ListColStryle_STR).
#include <string>
#include <vector>

constexpr int kUserFieldCount = 6;  // user name, host, login name, group, custom group, IP address

struct UserListColumn {
    int field;  // 0..5
    int width;  // pixels
};

// "123456" exactly: all six columns with their own widths; any other string: a 100-pixel column per
// digit '1'..'6' in string order (a digit given twice gives two columns), other characters skipped.
std::vector<UserListColumn> ColumnsFromOrder(const std::string& order);

// The column caption of a field (GBK); empty for a field out of range.
std::string UserFieldCaption(int field);
