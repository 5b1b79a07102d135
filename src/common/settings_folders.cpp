// The chat-log file and the work folder that the settings name, and the data folders below it.
#include "common/app_paths.h"
#include "common/data_folders.h"
#include "common/file_helpers.h"
#include "common/path_helpers.h"
#include "common/settings.h"
#include "common/settings_links.h"
#include "common/settings_persist.h"
#include "common/string_helpers.h"
#include "platform/file_system.h"

#include <string>

// Returns TRUE only when the "tovik" folder and its four subfolders all exist at the end, whether
// found or newly made.
BOOL CreateDataFolders(const std::string& workFolder)
{
    // Only levels below the work folder are made: a work folder that went (a removed drive) stays gone.
    const std::string dataFolder = JoinPathText(workFolder, "tovik");
    BOOL allExist = IsDirectory(dataFolder) || CreateFolder(dataFolder);
    for (const char* name : {"CustomFace", "SendFace", "RecvFace", "UserHeadPhoto"}) {
        const std::string folder = JoinPathText(dataFolder, name);
        // The folder test stands before allExist, so one failure does not keep the remaining
        // folders from being made.
        allExist = (IsDirectory(folder) || CreateFolder(folder)) && allExist;
    }
    return allExist;
}

// An empty log path is replaced by "tovik.tql" in the data root and stored back into the settings,
// so later users of LOGFILE_STR see the real path.
void PrepareChatLog(CSettings& settings)
{
    const SettingsLinks& links = GetSettingsLinks();
    if (links.setSaveChatLog) links.setSaveChatLog(settings.LOGCHECK_STR);
    std::string path = settings.LOGFILE_STR;
    if (path.empty()) {
        const std::string dataFolder = JoinPathText(GetDataRootFolder(), "tovik");
        CreateFolderTree(dataFolder);
        path = JoinPathText(dataFolder, "tovik.tql");
        CopyStringN(settings.LOGFILE_STR, path.c_str(), sizeof settings.LOGFILE_STR);
    } else if (!FileExists(path)) {
        EnsureFolderExists(GetPathFolder(path), TRUE);
    }
    if (links.setChatLogPath) links.setChatLogPath(settings.LOGFILE_STR);
    std::string fullPath;
    // The full path is taken over only if it fits with its terminator, at most 259 bytes; a longer
    // one would be cut and name another file, so the old text stays.
    if (settings.LOGCHECK_STR != 0 && GetFullPathName(settings.LOGFILE_STR, fullPath) &&
        fullPath.size() < MAX_PATH)
        CopyStringN(settings.LOGFILE_STR, fullPath.c_str(), sizeof settings.LOGFILE_STR);
}

void SettleWorkFolder(CSettings& settings)
{
    const AppPaths paths = GetAppPaths();
    if (paths.localMode) {
        // The program's folder: the local data folder without its final "tovik".
        const std::string& local = paths.localDataFolder;
        // "/opt/app/tovik" becomes "/opt/app/": the five letters go and the separator stays.
        const std::string folder =
            GetPathFileName(local) == "tovik" ? local.substr(0, local.size() - 5) : local;
        CopyStringN(settings.SYSWORKDIR_STR, folder.c_str(), sizeof settings.SYSWORKDIR_STR);
    } else {
        // Only an empty setting takes the data root; a folder the settings already name is kept.
        if (settings.SYSWORKDIR_STR[0] == '\0')
            CopyStringN(settings.SYSWORKDIR_STR, GetDataRootFolder().c_str(), sizeof settings.SYSWORKDIR_STR);
        CreateDataFolders(settings.SYSWORKDIR_STR);
    }
    // This covers both branches: if the chosen folder does not exist, for instance on a removed
    // drive, the data root replaces it in the settings and gets the data folders instead.
    if (!IsDirectory(settings.SYSWORKDIR_STR)) {
        CopyStringN(settings.SYSWORKDIR_STR, GetDataRootFolder().c_str(), sizeof settings.SYSWORKDIR_STR);
        CreateDataFolders(settings.SYSWORKDIR_STR);
    }
}
