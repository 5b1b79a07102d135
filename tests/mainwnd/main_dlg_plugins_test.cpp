// The main window's plug-ins: the libraries of the data folder's Plugins folder, with sites that know
// this host's address and the buddies' versions, and one message for the libraries left out.
#include "platform/com_ptr.h"
#include "platform/com_text.h"
#include "platform/message_box.h"
#include "plugins/plugin_info.h"
#include "plugins/tk_data.h"
#include "plugins/tk_module_site.h"
#include "support/test_folder.h"
#include "tray_main_dlg_fixture.h"

#include <QAction>
#include <QMenu>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class MainDlgPluginsTest : public TrayMainDlgTest {
protected:
    MainDlgPluginsTest()
    {
        // The folder, the copied library and the log variable are all in place before a test calls
        // LoadPlugins. The test plug-in writes its log to the path in the variable, the same file
        // LogLines reads.
        folder = FreshTestFolder();
        std::strcpy(settings.SYSWORKDIR_STR, folder.c_str());
        fs::create_directories(folder + "/tovik/Plugins");
        fs::copy_file(std::string(TOVIK_TEST_PLUGIN_DIR) + "/tk_test_plugin.so",
                      folder + "/tovik/Plugins/recorder.so");
        setenv("TOVIK_TEST_PLUGIN_LOG", (folder + "/plugin.log").c_str(), 1);
    }
    ~MainDlgPluginsTest() override
    {
        unsetenv("TOVIK_TEST_PLUGIN_LOG");
        // A script may hold references to a test's local variables, which are gone by now, so it
        // must not outlive the test.
        SetPromptScript({});
    }

    // Reads the whole log afresh on each call; if no log was written the result is empty, not an
    // error.
    std::vector<std::string> LogLines() const
    {
        std::ifstream in(folder + "/plugin.log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    std::string folder;
};

TEST_F(MainDlgPluginsTest, PluginsSendWithThisHostsAddressAndKnowPeersWithoutPlugins)
{
    window->LoadPlugins();
    // One library was copied in, yet two plug-ins run: the count goes by plug-in, not by file.
    ASSERT_EQ(window->Plugins().Running().size(), 2u);
    BuddyRecord* old = OnlineBuddy("old", "id-old");
    old->address = inet_addr("198.18.0.24");
    std::strcpy(old->version, "2.4");

    CTKModuleSite* site = window->Plugins().Running()[0]->site;
    auto set = ComPtr<CTKData>::Adopt(new CTKData);
    set->SetString(ScopedBstr("TK_Key"), ScopedBstr("invite"));
    // S_FALSE counts as success for SUCCEEDED, so the exact code is compared. The data set held
    // just TK_Key; the site adds TK_Sender to the same object even though the peer, at version
    // 2.4, cannot take the message.
    EXPECT_EQ(site->SendData(ScopedBstr("198.18.0.24"), set.Get()), S_FALSE);
    ScopedBstr sender;
    set->GetString(ScopedBstr("TK_Sender"), sender.Out());
    EXPECT_EQ(sender.Gbk(), "198.18.0.1");
    const auto lines = LogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "A Init");
    // The sending plug-in hears of the undelivered message through an event that carries the
    // peer's address and the key.
    EXPECT_EQ(lines.back(), "A event 3 198.18.0.24 invite -4");
}

TEST_F(MainDlgPluginsTest, APluginsTrayItemShowsLastInTheTrayMenuAndReachesThePlugin)
{
    window->LoadPlugins();
    const std::unique_ptr<QMenu> tray = window->MakeTrayMenu();
    const QAction* item = tray->actions().back();
    EXPECT_EQ(item->text(), QStringLiteral("Test item 0"));
    EXPECT_TRUE(item->isEnabled());
    // The command id is read from the menu item instead of being assumed; the log must then show
    // the same id beside the plug-in's own item number 0.
    const int id = item->data().toInt();
    window->OnCommand(static_cast<UINT>(id));
    EXPECT_EQ(LogLines().back(), "A menu 0 " + std::to_string(id) + " -");
}

TEST_F(MainDlgPluginsTest, LibrariesLeftOutAreNamedInOneMessage)
{
    // Each stream is a temporary, closed at the end of its statement, so both files are complete
    // before LoadPlugins looks at them. The second is left at zero bytes.
    std::ofstream(folder + "/tovik/Plugins/broken.so") << "not a library";
    std::ofstream(folder + "/tovik/Plugins/empty.so");
    std::vector<PromptRecord> shown;
    SetPromptScript([&](const PromptRecord& box) {
        shown.push_back(box);
        return IDOK;
    });
    window->LoadPlugins();
    // The two bad files do not keep the good library's plug-ins from running.
    EXPECT_EQ(window->Plugins().Running().size(), 2u);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "提示");
    EXPECT_EQ(shown[0].text, "以下插件未能加载:\r\n" + folder +
                                 "/tovik/Plugins/broken.so\r\n    不是本机可用的共享库\r\n" + folder +
                                 "/tovik/Plugins/empty.so\r\n    不是本机可用的共享库");
}

}  // namespace
