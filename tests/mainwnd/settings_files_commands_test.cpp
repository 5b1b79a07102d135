// The tray menu's backup items as a user reaches them: a backup saved where the dialog says, and a
// restore asked about first and then taken over by the running settings.
#include "common/app_paths.h"
#include "common/settings_keys.h"
#include "desktop/file_dialog.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "support/config_home.h"
#include "support/test_folder.h"
#include "tray_main_dlg_fixture.h"

#include <optional>
#include <string>
#include <vector>

namespace {

class SettingsFilesCommandsTest : public TrayMainDlgTest {
protected:
    SettingsFilesCommandsTest()
    {
        // Settings kept in the registry of this test's own home, not beside a program.
        SetAppPaths({});
        DiscardRegistryCache();
        SetPromptScript([this](const PromptRecord& prompt) {
            prompts.push_back(prompt.text);
            return answer;
        });
    }
    ~SettingsFilesCommandsTest() override
    {
        SetPromptScript({});
        SetSaveFileScript({});
        SetOpenPathsScript({});
    }

    FreshConfigHome home;
    std::string folder = FreshTestFolder();
    std::vector<std::string> prompts;
    int answer = IDOK;
};

TEST_F(SettingsFilesCommandsTest, TheBackupItemsSaveAndTheRestoreItemPutsBack)
{
    settings.TovikPortNo = 2611;
    settings.Save(kSaveMainValues, TRUE, FALSE);
    const std::string file = folder + "/mine.tr1";
    std::vector<SaveFileRequest> asked;
    SetSaveFileScript([&](const SaveFileRequest& request) -> std::optional<std::string> {
        asked.push_back(request);
        return file;
    });
    for (const UINT id : {33093u, 33094u, 33099u, 33100u, 33101u, 33102u, 33103u})
        EXPECT_TRUE(window->OnUpdateCommand(id).enabled) << id;
    window->SendMessage(WM_COMMAND, 33093);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].defaultExtension, "tr1");
    EXPECT_EQ(asked[0].filter, "Tovik Bak Files (*.tr1)|*.tr1|");
    EXPECT_TRUE(PathExists(file));
    EXPECT_EQ(prompts, std::vector<std::string>{"备份成功！"});

    settings.TovikPortNo = 2425;
    settings.Save(kSaveMainValues, TRUE, FALSE);
    SetOpenPathsScript([&](bool) { return std::vector<std::string>{file}; });
    prompts.clear();
    answer = IDNO;  // the user thinks again: nothing happens
    window->SendMessage(WM_COMMAND, 33094);
    EXPECT_EQ(settings.TovikPortNo, 2425);
    answer = IDYES;
    window->SendMessage(WM_COMMAND, 33094);
    EXPECT_EQ(settings.TovikPortNo, 2611);
    EXPECT_EQ(prompts, (std::vector<std::string>{"您是否真的要还原此数据?", "您是否真的要还原此数据?",
                                                 "还原成功！您需马上重新启动Tovik!"}));
}

}  // namespace
