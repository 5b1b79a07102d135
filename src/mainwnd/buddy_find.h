#pragma once
// The rules of the find dialog "查找": which buddy or list row matches a typed text in the fields the
// user ticked, and when a searched text joins the dialog's history. No windows here.
#include "net/buddy_record.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The fields to test, in the order of the dialog's check boxes 1046 to 1050.
struct FindFieldOptions {
    bool userName = true;   // 用户名: the display name (list column 0)
    bool hostName = true;   // 主机名 (list column 1)
    bool groupName = true;  // 组 名: the peer's own group (list column 3)
    bool address = true;    // IP地址: the dotted address (list column 4)
    bool loginName = true;  // 登录名 (list column 2)
};

// What is looked for: the typed text without blanks at both ends, in upper case.
std::string FindKey(std::string_view typed);

// Whether a ticked field of the buddy, in upper case, contains the key; an empty key matches every
// buddy when any field is ticked.
bool BuddyMatchesFind(const BuddyRecord& buddy, const std::string& key, const FindFieldOptions& options);

// The same for a list row, each field at its fixed column whatever the columns hold.
bool ListRowMatchesFind(const std::function<std::string(int column)>& columnText, const std::string& key,
                        const FindFieldOptions& options);

// Appends the typed text (blanks at both ends removed) unless it is empty or an entry already equals
// it without case; TRUE when it was appended.
bool AddFindHistory(std::vector<std::string>& history, std::string_view typed);
