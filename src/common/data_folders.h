#pragma once
// The data folders below a work folder: "tovik" with "CustomFace", "SendFace", "RecvFace" and
// "UserHeadPhoto" inside it.
#include "platform/win_types.h"

#include <string>

// Creates the folders that are missing; TRUE when all exist afterwards.
BOOL CreateDataFolders(const std::string& workFolder);
