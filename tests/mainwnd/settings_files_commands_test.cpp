// The tray menu's backup items as a user reaches them: a backup saved where the dialog says, and a
// restore asked about first and then taken over by the running settings.
#include "common/app_paths.h"
#include "common/buddy_groups.h"
#include "common/settings_backup.h"
#include "common/settings_keys.h"
#include "controls/dialog_fields.h"
#include "controls/menu_table.h"
#include "desktop/file_dialog.h"
#include "mainwnd/buddy_commands.h"
#include "mainwnd/quit_signals.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "platform/text_encoding.h"
#include "settingsui/settings_dlg.h"
#include "settingsui/settings_page.h"
#include "support/config_home.h"
#include "support/test_folder.h"
#include "tray_main_dlg_fixture.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char* kRestartOffer = "还原成功！您需马上重新启动Tovik!\r\n是否现在重新启动Tovik?";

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
    for (const UINT id : {33093u, 33094u})
        EXPECT_TRUE(window->OnUpdateCommand(id).enabled) << id;
    // A list's backup is offered while the registry holds that list.
    for (const auto [id, kind] : {std::pair{33099u, 2}, {33100u, 3}, {33103u, 4}, {33101u, 5}, {33102u, 6}})
        EXPECT_EQ(window->OnUpdateCommand(id).enabled, SettingsBackupHasKey(kind)) << id;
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
    // The warning names what the backup replaces; the restart it needs is offered, and taken.
    const std::string warning =
        "现在的所有的设置信息、群信息、日程安排和提醒数据将被备份中的替换，"
        "备份之后新建或更改的内容(如新建的群、日程提醒)将会丢失。\r\n您是否真的要还原此数据?";
    EXPECT_EQ(prompts, (std::vector<std::string>{warning, warning, kRestartOffer}));
    EXPECT_TRUE(RestartRequested());
}

TEST_F(SettingsFilesCommandsTest, WithTheSettingsInTheXmlFileTheBackupSavesThatFileAndTheXmlRestorePutsItBack)
{
    // The default set-up: the settings in the XML file, nothing of the program in the registry.
    settings.useXml = TRUE;
    const std::string config = folder + "/TovikCfg.xml";
    std::snprintf(settings.xmlPath, sizeof settings.xmlPath, "%s", config.c_str());
    settings.TovikPortNo = 2611;
    settings.Save(kSaveMainValues, TRUE, FALSE);
    ASSERT_TRUE(PathExists(config));
    // The lists the registry does not hold are greyed; the full backup stays.
    EXPECT_TRUE(window->OnUpdateCommand(33093).enabled);
    for (const UINT id : {33099u, 33100u, 33101u, 33102u, 33103u})
        EXPECT_FALSE(window->OnUpdateCommand(id).enabled) << id;

    const std::string copy = folder + "/mine.xml";
    std::vector<SaveFileRequest> asked;
    SetSaveFileScript([&](const SaveFileRequest& request) -> std::optional<std::string> {
        asked.push_back(request);
        return copy;
    });
    window->SendMessage(WM_COMMAND, 33093);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].defaultExtension, "xml");
    EXPECT_EQ(prompts, std::vector<std::string>{"备份成功！"});

    settings.TovikPortNo = 2425;
    settings.Save(kSaveMainValues, TRUE, FALSE);
    SetOpenPathsScript([&](bool) { return std::vector<std::string>{copy}; });
    answer = IDYES;
    window->SendMessage(WM_COMMAND, 33152);
    EXPECT_EQ(settings.TovikPortNo, 2611);
    EXPECT_EQ(prompts.back(), kRestartOffer);
}

TEST_F(SettingsFilesCommandsTest,
       WithTheSettingsInTheXmlFileARegistryBackupIsRefusedUnlessItIsAListTheyTakeOver)
{
    // Backups saved while the settings were in the registry: the full one and the recent contacts.
    settings.TovikPortNo = 2611;
    settings.LASTPERSON_STR = {"carol(00-11-22-33-44-55)"};
    settings.Save(kSaveEverything, TRUE, FALSE);
    const std::string full = folder + "/old.tr1", recent = folder + "/old.tr6";
    for (const auto& [id, file] : {std::pair{33093u, full}, {33102u, recent}}) {
        SetSaveFileScript([file](const SaveFileRequest&) -> std::optional<std::string> { return file; });
        window->SendMessage(WM_COMMAND, id);
        ASSERT_TRUE(PathExists(file)) << file;
    }

    // The user moves the settings into the XML file and changes them there.
    settings.useXml = TRUE;
    const std::string config = folder + "/TovikCfg.xml";
    std::snprintf(settings.xmlPath, sizeof settings.xmlPath, "%s", config.c_str());
    settings.TovikPortNo = 2425;
    settings.LASTPERSON_STR = {"dave(00-11-22-33-44-66)"};
    settings.Save(kSaveEverything, TRUE, FALSE);
    std::string stored;
    ASSERT_TRUE(ReadWholeFile(config, stored));

    // The full backup (rooms, plans and reminders alike) would go to the registry, which that store
    // never reads: the user is told so before any question, and nothing changes.
    std::string chosen = full;
    SetOpenPathsScript([&](bool) { return std::vector<std::string>{chosen}; });
    prompts.clear();
    answer = IDYES;
    window->SendMessage(WM_COMMAND, 33094);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].rfind("未还原：", 0), 0u) << prompts[0];
    EXPECT_NE(prompts[0].find("还原备份的XML配置数据"), std::string::npos) << prompts[0];
    EXPECT_EQ(settings.TovikPortNo, 2425);
    EXPECT_FALSE(RestartRequested());
    std::string after;
    ASSERT_TRUE(ReadWholeFile(config, after));
    EXPECT_EQ(after, stored);
    for (const char* name : {"x.tr2", "x.tr3", "x.tr4"})
        EXPECT_FALSE(SettingsBackupRestoreRefusal(name, &settings).empty()) << name;

    // The recent contacts are taken over by the running settings and saved to the XML file at once.
    chosen = recent;
    prompts.clear();
    window->SendMessage(WM_COMMAND, 33094);
    EXPECT_EQ(prompts.back(), "还原成功！");
    EXPECT_EQ(settings.LASTPERSON_STR, std::vector<std::string>{"carol(00-11-22-33-44-55)"});
    ASSERT_TRUE(ReadWholeFile(config, after));
    EXPECT_NE(after.find("carol(00-11-22-33-44-55)"), std::string::npos);

    // The menu says what the item restores in this storage mode.
    const std::unique_ptr<QMenu> menu = window->MakeTrayMenu();
    const QAction* restore = FindMenuCommand(menu.get(), 33094);
    ASSERT_NE(restore, nullptr);
    EXPECT_EQ(restore->text(), GbkToQString("还原数据(多网段或广域网广播设置、最近联系人)"));
}

TEST_F(SettingsFilesCommandsTest, MemoGroupsAndNamesGoToAnXmlFileAndComeBack)
{
    std::strcpy(manager.m_macText, "0000000000AA");
    RebuildBuddyGroups(settings, nullptr, 0, {});
    settings.memoGroupNames = {{"00AA11BB22CC", "同事"}, {"0000000000AA", "朋友"}};
    settings.memoNickNames = {{"00AA11BB22CC", "王老师"}};
    for (const UINT id : {33139u, 33140u, 33152u})
        EXPECT_TRUE(window->OnUpdateCommand(id).enabled) << id;
    const std::string file = folder + "/memo.xml";
    SetSaveFileScript([&](const SaveFileRequest&) -> std::optional<std::string> { return file; });
    window->SendMessage(WM_COMMAND, 33139);
    EXPECT_EQ(prompts, std::vector<std::string>{"导出成功！"});

    settings.memoGroupNames.clear();
    settings.memoNickNames.clear();
    SetOpenPathsScript([&](bool) { return std::vector<std::string>{file}; });
    prompts.clear();
    answer = IDCANCEL;
    window->SendMessage(WM_COMMAND, 33140);
    EXPECT_TRUE(settings.memoNickNames.empty());
    answer = IDYES;
    window->SendMessage(WM_COMMAND, 33140);
    // The own identity's entry stayed out of the file; the group the file names was made.
    EXPECT_EQ(settings.memoGroupNames, (KeyedTexts{{"00AA11BB22CC", "同事"}}));
    EXPECT_EQ(settings.memoNickNames.at("00AA11BB22CC"), "王老师");
    EXPECT_GE(FindBuddyGroup(settings, "同事"), 0);
    ASSERT_EQ(prompts.size(), 3u);
    EXPECT_EQ(prompts.back(), "导入成功！");
}

TEST_F(SettingsFilesCommandsTest, TheMemoPagesFileButtonsGoThroughTheMainWindow)
{
    std::strcpy(manager.m_macText, "0000000000AA");
    RebuildBuddyGroups(settings, nullptr, 0, {});
    settings.memoNickNames = {{"00AA11BB22CC", "王老师"}};
    panel->SendMessage(WM_COMMAND, ID_SETTINGS_BUTTON);
    CSettingsDlg* dialog = panel->m_pSettingsDlg;
    ASSERT_NE(dialog, nullptr);
    dialog->ShowPage(CSettingsDlg::kMemoInfo);
    QWidget* page = dialog->Page(CSettingsDlg::kMemoInfo);
    const std::string file = folder + "/page.xml";
    SetSaveFileScript([&](const SaveFileRequest&) -> std::optional<std::string> { return file; });
    static_cast<QPushButton*>(DialogControl(page, 1001))->click();
    EXPECT_EQ(prompts, std::vector<std::string>{"导出成功！"});

    settings.memoNickNames.clear();
    SetOpenPathsScript([&](bool) { return std::vector<std::string>{file}; });
    answer = IDNO;  // append
    static_cast<QPushButton*>(DialogControl(page, 1002))->click();
    EXPECT_EQ(settings.memoNickNames.at("00AA11BB22CC"), "王老师");
    // The file had its groups' element, if an empty one.
    EXPECT_EQ(prompts.back(), "导入成功！");
    EXPECT_EQ(static_cast<QTableWidget*>(DialogControl(page, 1217))->rowCount(), 1);
    panel->DestroySettingsDialog();
}

TEST_F(SettingsFilesCommandsTest, ACopyOfTheXmlSettingsIsCheckedBeforeTheCurrentFileMakesWayForIt)
{
    const std::string current = folder + "/TovikCfg.xml", copy = folder + "/copy.xml", other = folder + "/other.xml";
    settings.useXml = TRUE;
    std::strcpy(settings.xmlPath, copy.c_str());
    settings.TovikPortNo = 2611;
    settings.Save(kSaveEverything, TRUE, FALSE);
    std::strcpy(settings.xmlPath, current.c_str());
    settings.TovikPortNo = 2425;
    settings.Save(kSaveEverything, TRUE, FALSE);
    ASSERT_TRUE(WriteFileAtomically(other, "<?xml version=\"1.0\" ?><MemoGroups></MemoGroups>"));

    std::string chosen = other;
    SetOpenPathsScript([&](bool) { return std::vector<std::string>{chosen}; });
    answer = IDYES;
    window->SendMessage(WM_COMMAND, 33152);
    EXPECT_EQ(prompts.back(), "还原失败！");
    std::string text;
    ASSERT_TRUE(ReadWholeFile(current, text));
    EXPECT_NE(text.find("2425"), std::string::npos) << "the current settings stay in place";

    chosen = copy;
    answer = IDNO;
    prompts.clear();
    window->SendMessage(WM_COMMAND, 33152);
    EXPECT_EQ(prompts, std::vector<std::string>{
                           "您正准备还原备份的xml配置文件，现在的xml配置文件" + current +
                           "将被删除至回收站中。\r\n现在的所有的设置信息、群信息、日程安排和提醒数据"
                           "将被备份中的替换，备份之后新建或更改的内容(如新建的群、日程提醒)将会丢失。"
                           "\r\n您是否继续？"});
    answer = IDYES;
    window->SendMessage(WM_COMMAND, 33152);
    EXPECT_EQ(prompts.back(), kRestartOffer);
    EXPECT_EQ(settings.TovikPortNo, 2611);
    std::string restored, original;
    ASSERT_TRUE(ReadWholeFile(current, restored));
    ASSERT_TRUE(ReadWholeFile(copy, original));
    EXPECT_EQ(restored, original);
}

}  // namespace
