// The plug-in page of the settings dialog and the plug-in manager: the paused text's rules, the rows
// with their states, the run/stop button that names what it does, the own settings of running
// plug-ins only, and what OK and Cancel store.
#include "common/settings.h"
#include "common/settings_keys.h"
#include "controls/dialog_fields.h"
#include "mainwnd/plugin_manager_dlg.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"
#include "settingsui/plugin_list_panel.h"
#include "settingsui/plugin_page.h"
#include "settingsui/settings_dlg.h"
#include "support/config_home.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr char kRunA[] = "{5A1E0001-0000-4000-8000-00000000000A}";
constexpr char kRunB[] = "{5A1E0002-0000-4000-8000-00000000000B}";
constexpr char kPaused[] = "{5A1E0003-0000-4000-8000-00000000000C}";

TEST(PluginPauseRules, EntriesAreAddedOnceRemovedEverywhereAndBounded)
{
    const std::string a = kRunA;
    std::string paused = a + "|x|" + a + "|";
    EXPECT_TRUE(PauseInText(paused, a));
    EXPECT_EQ(paused, "x|" + a + "|");
    ResumeInText(paused, a);
    EXPECT_EQ(paused, "x|");
    // 790 characters leave no room for another 39.
    paused = std::string(790, 'x');
    EXPECT_FALSE(PauseInText(paused, a));
    EXPECT_EQ(paused.size(), 790u);
    // The lists' own test of a class ignores letter case at start; here it counts.
    std::string lower = a;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_FALSE(IsPausedIn(lower + "|", a));
    EXPECT_TRUE(IsPausedIn(a + "|", a));
}

class PluginListTest : public ::testing::Test {
protected:
    PluginListTest()
    {
        settings.Load();
        std::strcpy(settings.PluginsPauseClsid, (std::string(kPaused) + "|").c_str());
        // The emulated registry lives for the whole program: each test starts from the same paused text.
        settings.Save(kSaveMainValues, TRUE, FALSE);
        links.rows = [] {
            return std::vector<PluginRow>{{"A", "me", "first", "/p/a.so", kRunA, true},
                                          {"B", "me", "second", "/p/a.so", kRunB, true},
                                          {"C", "you", "third", "/p/c.so", kPaused, false}};
        };
        links.showSettings = [this](const std::string& clsidText) { shown.push_back(clsidText); };
    }
    static std::string State(const CPluginListPanel& panel, int row)
    {
        return QStringToGbk(panel.m_list->item(row, 1)->text());
    }
    static void Press(CPluginListPanel& panel, int id) { static_cast<QPushButton*>(DialogControl(&panel, id))->click(); }

    FreshConfigHome home;
    CSettings settings{0, 0};
    PluginPanelLinks links;
    std::vector<std::string> shown;
};

TEST_F(PluginListTest, ThePageMarksPluginsAndOpensOnlyRunningOnesSettings)
{
    SettingsDlgLinks dialogLinks;
    dialogLinks.plugins = links;
    dialogLinks.pluginFolder = "/p";
    CSettingsDlg dialog;
    dialog.Open(&settings, dialogLinks);
    dialog.ShowPage(CSettingsDlg::kPlugin);
    CPluginListPanel& panel = *static_cast<CPluginPage*>(dialog.Page(CSettingsDlg::kPlugin))->m_panel;
    ASSERT_EQ(panel.m_list->rowCount(), 3);
    EXPECT_EQ((std::vector<std::string>{State(panel, 0), State(panel, 1), State(panel, 2)}),
              (std::vector<std::string>{"运行", "运行", "停止"}));

    // Stopping the first one, the button then offers to run it again.
    panel.m_list->selectRow(0);
    EXPECT_EQ(QStringToGbk(panel.m_toggle->text()), "停止");
    Press(panel, 1281);
    EXPECT_EQ(State(panel, 0), "停止");
    EXPECT_EQ(QStringToGbk(panel.m_toggle->text()), "运行");
    // Its settings still open: it runs until the next start. The paused one's do not.
    Press(panel, 1004);
    panel.m_list->selectRow(2);
    Press(panel, 1004);
    EXPECT_EQ(shown, std::vector<std::string>{kRunA});
    // Running the paused one removes its entry.
    EXPECT_EQ(QStringToGbk(panel.m_toggle->text()), "运行");
    Press(panel, 1281);
    EXPECT_EQ(State(panel, 2), "运行");

    dialog.OnOK();
    EXPECT_EQ(std::string(settings.PluginsPauseClsid), std::string(kRunA) + "|");
    CSettings stored(0, 0);
    stored.Load();
    EXPECT_EQ(std::string(stored.PluginsPauseClsid), std::string(kRunA) + "|");
}

TEST_F(PluginListTest, TheManagerStoresOnOkOnly)
{
    const std::string before = settings.PluginsPauseClsid;
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        CPluginManagerDlg dialog;
        QTimer::singleShot(0, &dialog, [&] {
            dialog.m_panel->m_list->selectRow(1);
            static_cast<QPushButton*>(DialogControl(dialog.m_panel, 1281))->click();
            if (ok)
                dialog.OnOK();
            else
                dialog.reject();
        });
        EXPECT_EQ(dialog.DoModal(settings, links, "/p"), ok ? IDOK : IDCANCEL);
        CSettings stored(0, 0);
        stored.Load();
        EXPECT_EQ(std::string(stored.PluginsPauseClsid), ok ? before + kRunB + "|" : before);
    }
}

}  // namespace
