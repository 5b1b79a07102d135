/*
 * Keeps one process-wide record of the start-up paths behind a mutex and derives the data root
 * from a copy of it.
 */
#include "common/app_paths.h"

#include "common/path_helpers.h"
#include "platform/file_system.h"
#include "platform/user_folders.h"

#include <mutex>

namespace {

std::mutex g_pathsMutex;
AppPaths g_paths;

}  // namespace

void SetAppPaths(const AppPaths& paths)
{
    std::lock_guard lock(g_pathsMutex);
    g_paths = paths;
}

AppPaths GetAppPaths()
{
    std::lock_guard lock(g_pathsMutex);
    return g_paths;
}

std::string GetDataRootFolder()
{
    const AppPaths paths = GetAppPaths();
    if (paths.localMode) {
        const std::string& folder = paths.localDataFolder;
        // Only a last component of exactly "tovik" is cut off; any other folder is itself the
        // root.
        return GetPathFileName(folder) == "tovik" ? GetPathFolder(folder) : folder;
    }
    const std::string root = UserDataHome();
    CreateFolderTree(root);
    return root;
}
