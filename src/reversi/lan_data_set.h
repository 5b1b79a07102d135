#pragma once
// The LAN game's messages as the program's data sets: a new set filled with a message's items in
// their order, and the items read back from a set that arrived (longs and texts; other values are
// not the game's and are left out).
#include "plugin_api/tk_plugin.h"
#include "reversi/lan_game_messages.h"

// A new set (one reference, the caller's), or null when the program cannot make one.
ITKData* MakeLanDataSet(const LanDataItems& items);

LanDataItems ReadLanDataSet(ITKData* data);

// The text item of the set under the key; empty when it has none.
QString LanDataSetString(ITKData* data, const QString& key);
