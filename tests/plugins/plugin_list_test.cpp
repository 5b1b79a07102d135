/*
 * Loads real test libraries from a temporary plug-in folder and checks which classes run, which
 * are paused and which libraries are skipped with a reason. Each test installs libraries, calls
 * LoadPlugins and looks at the list. Clear then ends the plug-ins and lets the same list load
 * again. The plug-ins write what they hear to a log file, and its lines prove the order of Init,
 * events and Uninit.
 */
#include "plugins/plugin_list.h"

#include "platform/com_ptr.h"
#include "platform/com_text.h"
#include "plugin_folder_fixture.h"
#include "plugins/plugin_info.h"
#include "plugins/plugin_load_guard.h"
#include "plugins/tk_data.h"
#include "plugins/tk_module_site.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using PluginListTest = PluginFolderTest;

TEST_F(PluginListTest, RunsEveryListedClassAndEndsThemAtShutDown)
{
    Install("tk_test_plugin.so", "recorder.so");
    list.LoadPlugins();
    // One library lists two classes, and each becomes an entry of its own with the same dllPath.
    EXPECT_EQ(Names(list.Running()), (std::vector<std::string>{std::string("Test plug-in A ") + kClassA,
                                                               std::string("Test plug-in B ") + kClassB}));
    EXPECT_TRUE(list.Paused().empty());
    EXPECT_TRUE(list.SkippedLibraries().empty());
    const CPluginInfo& a = *list.Running()[0];
    EXPECT_EQ(a.progId, "TovikTest.PluginA");
    EXPECT_EQ(a.description, "Records what it hears");
    EXPECT_EQ(a.author, "Tovik tests");
    EXPECT_EQ(a.dllPath, Plugins() + "/recorder.so");
    ASSERT_NE(a.site, nullptr);
    EXPECT_EQ(a.site->Name(), "Test plug-in A");
    EXPECT_EQ(list.FindSite(kClassA), a.site);
    EXPECT_TRUE(list.HasPlugin(kClassB));
    // The lookup compares the class text exactly, so the same ID in lower case is not found.
    EXPECT_FALSE(list.HasPlugin("{5a1e0001-0000-4000-8000-00000000000a}"));
    EXPECT_EQ(list.FindSite(nullptr), nullptr);
    EXPECT_FALSE(list.Running()[1]->Create(FALSE));  // made once only

    // Clear reaches the plug-ins in load order, A before B, as the last two log lines show.
    list.Clear();
    EXPECT_FALSE(list.HasPlugin(kClassA));
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"A Init", "A made a data set", "B Init",
                                                    "B made a data set", "A Uninit", "B Uninit"}));
}

TEST_F(PluginListTest, PausesOnlyTheLastClassOfALibraryThatThePausedTextNames)
{
    Install("tk_test_plugin.so", "recorder.so");
    // Both classes are named, yet only B, the last in the library, is paused and A runs. The
    // lower-case IDs match here, unlike in HasPlugin.
    std::strcpy(settings.PluginsPauseClsid,
                "{5a1e0001-0000-4000-8000-00000000000a}|{5a1e0002-0000-4000-8000-00000000000b}|");
    list.LoadPlugins();
    EXPECT_EQ(Names(list.Running()), std::vector<std::string>{std::string("Test plug-in A ") + kClassA});
    ASSERT_EQ(list.Paused().size(), 1u);
    // A paused plug-in keeps its name for display but has no site, so both lookups by class fail.
    const CPluginInfo& b = *list.Paused()[0];
    EXPECT_EQ(b.name, "Test plug-in B");
    EXPECT_EQ(b.site, nullptr);
    EXPECT_FALSE(list.HasPlugin(kClassB));
    EXPECT_EQ(list.FindSite(kClassB), nullptr);
    list.Clear();
    // The paused plug-in hears Uninit although it never had Init.
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"A Init", "A made a data set", "A Uninit", "B Uninit"}));
}

TEST_F(PluginListTest, BrokenLibrariesAreSkippedAndNamedWhileTheGoodOneLoads)
{
    Install("tk_test_plugin_old_abi.so", "a_old.so");
    Install("tk_test_plugin_no_class_list.so", "b_no_list.so");
    Install("tk_test_plugin.so", "c_good.so");
    // Neither this file with its upper-case ending nor the folder f_folder.so below turns up among
    // the skipped libraries, while the text file with the right ending does.
    Install("tk_test_plugin.so", "d_other_case.SO");
    std::ofstream(Plugins() + "/e_text.so") << "not a library";
    fs::create_directories(Plugins() + "/f_folder.so");
    list.LoadPlugins();
    ASSERT_EQ(list.Running().size(), 2u);
    EXPECT_EQ(list.Running()[0]->dllPath, Plugins() + "/c_good.so");
    std::vector<std::string> skipped;
    for (const auto& library : list.SkippedLibraries()) {
        skipped.push_back(fs::path(library.path).filename().string() + ": " + library.reason);
    }
    // This has to be an ASSERT, because the lines below index the vector.
    ASSERT_EQ(skipped.size(), 3u);
    EXPECT_EQ(skipped[0], "a_old.so: 插件接口版本为 0, 本程序需要版本 1");
    EXPECT_EQ(skipped[1], "b_no_list.so: 缺少导出函数 DllGetPluginClsids");
    EXPECT_EQ(skipped[2], "e_text.so: 不是本机可用的共享库");
}

TEST_F(PluginListTest, TheInstalledFolderAddsWhatTheUsersFolderLacks)
{
    const std::string installed = folder + "/usr/lib/tovik/Plugins";
    // Unlike Install, this copy does not overwrite: a file already there makes copy_file throw, so
    // the test removes the old recorder.so before putting another in its place.
    const auto installAt = [&](const char* built, const std::string& name) {
        fs::create_directories(installed);
        fs::copy_file(std::string(TOVIK_TEST_PLUGIN_DIR) + "/" + built, installed + "/" + name);
    };
    // Cutting off the test folder's own path leaves text that is the same on every run.
    const auto skippedNames = [&] {
        std::vector<std::string> names;
        for (const auto& library : list.SkippedLibraries())
            names.push_back(library.path.substr(folder.size()));
        return names;
    };

    // Only installed: the installed library runs from there, and the missing folder is not made.
    list.SetInstalledFolder(installed);
    installAt("tk_test_plugin.so", "recorder.so");
    list.LoadPlugins();
    ASSERT_EQ(list.Running().size(), 2u);
    EXPECT_EQ(list.Running()[0]->dllPath, installed + "/recorder.so");
    list.Clear();
    // With neither folder present the load simply finds nothing, and it does not create the
    // installed folder.
    list.SetInstalledFolder(folder + "/nowhere");
    list.LoadPlugins();
    EXPECT_FALSE(fs::exists(folder + "/nowhere"));
    list.Clear();

    // Both: the user's recorder.so stands for the installed one of that name (which would not even
    // load), a second installed library listing the same classes adds nothing, and the installed
    // folder's broken library is named like the user's own.
    list.SetInstalledFolder(installed);
    fs::remove(installed + "/recorder.so");
    installAt("tk_test_plugin_old_abi.so", "recorder.so");
    installAt("tk_test_plugin.so", "same_classes.so");
    installAt("tk_test_plugin_no_class_list.so", "unlisted.so");
    Install("tk_test_plugin.so", "recorder.so");
    list.LoadPlugins();
    EXPECT_EQ(Names(list.Running()), (std::vector<std::string>{std::string("Test plug-in A ") + kClassA,
                                                               std::string("Test plug-in B ") + kClassB}));
    EXPECT_EQ(list.Running()[1]->dllPath, Plugins() + "/recorder.so");
    // The installed recorder.so, built for the old interface, is missing from this list: the
    // user's file of that name hides it before it is tried.
    EXPECT_EQ(skippedNames(), std::vector<std::string>{"/usr/lib/tovik/Plugins/unlisted.so"});
    list.Clear();
    // Two of the three loads ran plug-ins, so the log holds the same six lines twice. The load
    // with no folders adds none.
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"A Init", "A made a data set", "B Init", "B made a data set",
                                                    "A Uninit", "B Uninit", "A Init", "A made a data set",
                                                    "B Init", "B made a data set", "A Uninit", "B Uninit"}));
}

TEST_F(PluginListTest, APluginThatThrowsAsItStartsIsLetGoAndNamed)
{
    Install("tk_test_plugin_throw.so", "thrower.so");
    list.LoadPlugins();
    // A from the same library goes on running, although the library is also named as skipped
    // because of B.
    EXPECT_EQ(Names(list.Running()), std::vector<std::string>{std::string("Test plug-in A ") + kClassA});
    ASSERT_EQ(list.SkippedLibraries().size(), 1u);
    EXPECT_EQ(list.SkippedLibraries()[0].reason, "插件加载时出错");
    list.Clear();
    // B's Uninit comes before A's, the reverse of the usual order, because B is let go during the
    // load and A only at Clear.
    EXPECT_EQ(LogLines(),
              (std::vector<std::string>{"A Init", "A made a data set", "B Init", "B Uninit", "A Uninit"}));
}

TEST_F(PluginListTest, ALibraryThatCrashedTheLoadIsSkippedUntilItChanges)
{
    // The dying load must run in this test's own folder: fork without a fresh start.
    GTEST_FLAG_SET(death_test_style, "fast");
    Install("tk_test_plugin_crash.so", "a_crash.so");
    Install("tk_test_plugin.so", "b_good.so");
    // The load dies in a forked child, so this process's list is unchanged. Only what the child
    // wrote to disk is left for the next load to find.
    EXPECT_DEATH(list.LoadPlugins(), "");

    list.LoadPlugins();
    EXPECT_EQ(list.Running().size(), 2u);
    ASSERT_EQ(list.SkippedLibraries().size(), 1u);
    EXPECT_EQ(list.SkippedLibraries()[0].path, Plugins() + "/a_crash.so");

    // A second guard over the same file shows that the block is kept on disk and not just in the
    // list.
    PluginLoadGuard guard(folder + "/tovik/PluginsLoading");
    EXPECT_TRUE(guard.IsBlocked(Plugins() + "/a_crash.so"));
    // The path stays the same and only the content changes, which is enough to lift the block.
    Install("tk_test_plugin.so", "a_crash.so");  // mended
    EXPECT_FALSE(guard.IsBlocked(Plugins() + "/a_crash.so"));
    list.Clear();
    list.LoadPlugins();
    EXPECT_TRUE(list.SkippedLibraries().empty());
}

TEST_F(PluginListTest, APluginHearsItsSiteAndTakesWhatArrives)
{
    Install("tk_test_plugin.so", "recorder.so");
    list.LoadPlugins();
    CTKModuleSite* site = list.FindSite(kClassA);
    ASSERT_NE(site, nullptr);
    // The plug-in takes a set whose key starts with "take" out of the site's queue and leaves the
    // "keep" one. Both calls return 0, so the result does not tell them apart; the log and the
    // count do.
    for (const char* key : {"take-1", "keep-1"}) {
        auto set = ComPtr<CTKData>::Adopt(new CTKData);
        set->SetString(ScopedBstr("TK_Key"), ScopedBstr(key));
        set->SetString(ScopedBstr("TK_Sender"), ScopedBstr("198.18.0.2"));
        site->AppendReceivedData(key, set.Get());
        EXPECT_EQ(site->FireOnDataReceived(key), 0);
    }
    site->PurgeReceivedData(FALSE);
    EXPECT_EQ(site->ReceivedCount(), 1u);  // the set it left stays queued
    site->FireOnSendDataResult("198.18.0.2", "take-1", -4);
    const auto lines = LogLines();
    // The first four lines are the Init and data set lines of A and B. After them only A appears,
    // since the events were raised on A's site.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 4, lines.end()),
              (std::vector<std::string>{"A event 1 take-1", "A took take-1 from 198.18.0.2",
                                        "A event 1 keep-1", "A event 3 198.18.0.2 take-1 -4"}));
}

}  // namespace
