#include "app/messenger_app.h"

#include "common/app_paths.h"
#include "mainwnd/shell_services.h"
#include "platform/file_system.h"
#include "support/panel_over_test_engine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

struct CommandLineCase {
    std::vector<std::string> arguments;
    int port;
    int autoStart;
    int localMode;
};

TEST(MessengerAppCommandLine, PortAutoStartAndLocalMode)
{
    const std::string folder = std::string(std::getenv("HOME")) + "/bin";
    const CommandLineCase cases[] = {
        {{}, 0, 0, 0},    {{"2426"}, 2426, 0, 0},     {{"abc"}, 0, 0, 0},
        {{"1"}, 0, 1, 0}, {{"1", "/local"}, 0, 1, 1}, {{"/local", "3000"}, 3000, 0, 1},
    };
    for (const CommandLineCase& test : cases) {
        CMessengerApp app;
        app.ReadCommandLine(folder + "/tovik", test.arguments);
        EXPECT_EQ(app.CommandLine().m_nCmdLinePort, test.port);
        EXPECT_EQ(app.CommandLine().m_bAutoStart, test.autoStart);
        EXPECT_EQ(app.CommandLine().m_bLocalMode, test.localMode);
        EXPECT_EQ(app.CommandLine().m_strProgramFolder, folder + "/");
        if (test.localMode) {
            EXPECT_EQ(app.CommandLine().m_strLocalDataFolder, folder + "/tovik");
        }
    }
}

TEST(MessengerAppCommandLine, TheLocalDataFolderIsAFolderBesideTheProgram)
{
    // The program file is "tovik": in a folder of another name the data cannot go into "<folder>/tovik".
    const std::string home = std::getenv("HOME");
    const std::string named = home + "/apps/tovik", taken = home + "/apps/sbin";
    for (const std::string& folder : {named, taken})
        ASSERT_TRUE(CreateFolderTree(folder));
    ASSERT_TRUE(WritePrivateFileAtomically(taken + "/tovik", "the program\n"));
    const std::pair<std::string, std::string> cases[] = {{named, named},
                                                         {taken, taken + "/tovik-data/tovik"}};
    for (const auto& [folder, data] : cases) {
        CMessengerApp app;
        app.ReadCommandLine(folder + "/tovik", {"/local"});
        EXPECT_EQ(app.CommandLine().m_strLocalDataFolder, data);
        EXPECT_TRUE(IsDirectory(data + "/UserHeadPhoto")) << data;
    }
    EXPECT_EQ(GetDataRootFolder(), taken + "/tovik-data");
}

// The engine the application holds reports through the application's port, which holds the
// application's buddy panel as its buddy views, and that panel asks the application; once the
// application let the engine go, the engine reports to the quiet port, with nothing left pointing at
// the application.
TEST(MessengerAppPanels, TheEngineReportsToTheApplicationOnlyWhileItHoldsIt)
{
    CMessengerApp app;
    PanelOverTestEngine panel(&app);
    app.ConnectEngine(panel.engine);
    app.SetBuddyPanel(&panel);
    EXPECT_EQ(&panel.Shell(), static_cast<ShellServices*>(&app));
    EXPECT_EQ(panel.Shell().Groups(), &*app.Groups());
    EXPECT_EQ(&panel.engine.Port().BuddyViews(), static_cast<BuddyViewPort*>(&panel));
    EXPECT_TRUE(static_cast<bool>(panel.engine.MarkedByUser()));

    app.SetBuddyPanel(nullptr);
    app.DisconnectEngine();
    EXPECT_EQ(app.ConnectedEngine(), nullptr);
    EXPECT_NE(&panel.engine.Port().BuddyViews(), static_cast<BuddyViewPort*>(&panel));
    EXPECT_FALSE(static_cast<bool>(panel.engine.MarkedByUser()));
}

}  // namespace
