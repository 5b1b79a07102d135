#include "mainwnd/stale_save_files.h"

#include "common/settings.h"
#include "platform/file_system.h"
#include "support/config_home.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(StaleSaveFiles, StartUpRemovesWhatKilledSavesLeftInEveryFolderItSavesTo)
{
    const FreshConfigHome home;
    const std::string work = FreshTestFolder();
    CSettings settings{0, 0};
    std::strcpy(settings.SYSWORKDIR_STR, work.c_str());
    const std::string xmlFolder = FreshTestFolder();
    std::strcpy(settings.xmlPath, (xmlFolder + "/TovikCfg.xml").c_str());

    const std::string configFolder = home.Path() + "/tovik";
    const std::vector<std::string> folders = {configFolder,
                                              configFolder + "/keys/user",
                                              configFolder + "/keys/machine",
                                              home.Path() + "/autostart",
                                              xmlFolder,
                                              work + "/tovik"};
    std::vector<std::string> leftovers, kept;
    for (const std::string& folder : folders) {
        ASSERT_TRUE(CreateFolderTree(folder));
        leftovers.push_back(folder + "/.tovik-00000000deadbeef.tmp");
        kept.push_back(folder + "/kept.txt");
        ASSERT_TRUE(WriteFileAtomically(leftovers.back(), "half a save"));
        ASSERT_TRUE(WriteFileAtomically(kept.back(), "kept"));
    }
    RemoveLeftoversOfKilledSaves(settings);
    for (const std::string& path : leftovers)
        EXPECT_FALSE(PathExists(path)) << path;
    for (const std::string& path : kept)
        EXPECT_TRUE(PathExists(path)) << path;
}

}  // namespace
