#pragma once
// What a menu was opened on, as a plug-in's menu command receives it: data sets (ITKData) made
// through CoCreateInstance, alone or in a collection (ITKDataCollection). Texts are GBK here and
// reach the plug-in as UTF-16.
#include "platform/com_ptr.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

struct PluginDataItem {
    std::string key;
    std::variant<std::int32_t, std::string> value;
};
using PluginDataSet = std::vector<PluginDataItem>;

// One user as the chat windows, the buddy panel and the search results describe it.
struct PluginUserKeys {
    std::string memoName, hostName, ip, mac, loginName, memoGroup, group, name, version;
};
// TK_UserMemoName ... TK_Version, in that order.
PluginDataSet PluginUserItems(const PluginUserKeys& user);

// A data set with the items in their order; null when the class cannot be created.
ComPtr<IDispatch> MakePluginDataSet(const PluginDataSet& items);
// A collection of one data set per entry; null when the collection cannot be created (a set that
// cannot be made is left out).
ComPtr<IDispatch> MakePluginDataCollection(const std::vector<PluginDataSet>& sets);
