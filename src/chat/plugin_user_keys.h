#pragma once
// A user as the plug-ins' menu commands describe it.
#include "controls/plugin_selection.h"
#include "net/buddy_record.h"

#include <vector>

PluginDataSet PluginUserItemsOf(const BuddyRecord& buddy);
// A collection of one set per user, in their order.
ComPtr<IDispatch> MakePluginUserSelection(const std::vector<const BuddyRecord*>& buddies);
