#pragma once
// Where the program and its data lie, as the application's start-up found them, and the data root.
#include "platform/win_types.h"

#include <string>

struct AppPaths {
    BOOL localMode = FALSE;       // data kept beside the program ("/local" or a tovik.ini there)
    std::string localDataFolder;  // local mode: a folder named "tovik" beside the program (or its own)
    std::string programFolder;
};

// Start-up fills the record once; readers get a copy of what it holds.
void SetAppPaths(const AppPaths& paths);
AppPaths GetAppPaths();

// The folder that holds the data folder "tovik": in local mode the local data folder without its final
// "/tovik", otherwise $XDG_DATA_HOME (~/.local/share), created when missing.
std::string GetDataRootFolder();
