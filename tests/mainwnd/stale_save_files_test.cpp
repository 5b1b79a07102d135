/*
 * Plays a start after a run that was killed while saving, and checks that the unfinished files go
 * and the finished ones stay. Each folder the program saves to gets one temporary file and one
 * ordinary file, and a partly received file is entered in the receive journal. One call to
 * RemoveLeftoversOfKilledSaves then has to clear all the leftovers and install the journal for the
 * new run.
 */
#include "mainwnd/stale_save_files.h"

#include "common/settings.h"
#include "platform/file_system.h"
#include "support/config_home.h"
#include "support/test_folder.h"
#include "transfer/receive_journal.h"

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
    // The work folder and the XML path are set before the clean-up, which finds two of the six
    // folders through them.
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
    // A receive that the killed run had under way left its partial file in the save folder.
    const std::string save = work + "/save";
    ASSERT_TRUE(CreateFolderTree(save));
    ASSERT_TRUE(WriteFileAtomically(save + "/f.tiq", "half a file"));
    // This temporary journal is gone after the statement; its entry stays on disk. The save folder
    // is not in the list above, so only that entry leads to f.tiq.
    ReceiveJournal(work + "/tovik/receiving.journal").Add({save, "f.tiq", JournalItem::kPartialFile});
    leftovers.push_back(save + "/f.tiq");

    RemoveLeftoversOfKilledSaves(settings);
    // This run's receives are recorded from now on.
    EXPECT_NE(InstalledReceiveJournal(), nullptr);
    // The installed journal is shared by the whole process, so it is removed before other tests
    // run.
    InstallReceiveJournal(nullptr);
    for (const std::string& path : leftovers)
        EXPECT_FALSE(PathExists(path)) << path;
    for (const std::string& path : kept)
        EXPECT_TRUE(PathExists(path)) << path;
}

}  // namespace
