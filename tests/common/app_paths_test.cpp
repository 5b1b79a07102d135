/*
 * Checks where the data root lies: in local mode the parent of the data folder, otherwise
 * XDG_DATA_HOME, or .local/share under HOME when that is unset.
 */
#include "common/app_paths.h"

#include "common/file_helpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(AppPaths, DataRootInLocalModeIsBesideTheProgram)
{
    for (auto [dataFolder, expected] : {std::pair{"/opt/应用/tovik", "/opt/应用"}, {"/tovik", "/"}}) {
        SetAppPaths({TRUE, dataFolder, "/opt/应用"});
        EXPECT_EQ(GetDataRootFolder(), expected);
    }
    // The paths outlast the test, so local mode is switched off again for whatever runs next.
    SetAppPaths({});
}

TEST(AppPaths, DataRootOtherwiseIsTheUserDataFolderMadeWhenMissing)
{
    // Both variables must be set beforehand: a std::string cannot be built from the null that
    // getenv returns.
    const std::string saved = std::getenv("XDG_DATA_HOME");
    const std::string fresh = std::string(std::getenv("HOME")) + "/fresh/share";
    setenv("XDG_DATA_HOME", fresh.c_str(), 1);
    const std::string root = GetDataRootFolder();
    EXPECT_TRUE(IsFolder(fresh));
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
    EXPECT_EQ(root, fresh);

    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(GetDataRootFolder(), std::string(std::getenv("HOME")) + "/.local/share");
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

}  // namespace
