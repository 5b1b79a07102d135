// The memo page on its own: how it lists memo groups and names, how its buttons change its rows, and
// that OK writes back only the kind of rows that changed.
#include "common/buddy_groups.h"
#include "common/settings.h"
#include "controls/dialog_fields.h"
#include "mainwnd/modal_answer.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"
#include "settingsui/memo_info_page.h"
#include "settingsui/rename_group_dlg.h"
#include "settingsui/settings_dlg_links.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <map>
#include <string>
#include <vector>

namespace {

using Map = KeyedTexts;

class MemoInfoPageTest : public ::testing::Test {
protected:
    MemoInfoPageTest()
    {
        RebuildBuddyGroups(settings, nullptr, 0, {});
        AppendBuddyGroup(settings, MakeBuddyGroupRecord("同事"));
        AppendBuddyGroup(settings, MakeBuddyGroupRecord("家人"));
        settings.memoGroupNames = {{"00AA11BB22CC", "同事"},  // has a memo name
                                   {"00AA11BB22DD", "同事"},  // online, no memo name
                                   {"SHORT", "家人"},         // neither
                                   {"00AA11BB22EE", "不存在的组"}};
        settings.memoNickNames = {{"00AA11BB22CC", "王老师"}, {"00AA11BB22FF", "李四"}};
        settings.memoUsesInfos = {{"00AA11BB22CC", "1#~$#2#~$#3#~$#w@x.org#~$#北京#~$##~$#"}};
        links.hostBuddyText = [](const std::string& identity) {
            return identity == "00AA11BB22DD" ? std::string("Bob(BOBPC)") : std::string();
        };
        links.editMemoName = [this](std::string& name, std::string& info) {
            edited.push_back(name + "|" + info);
            name = nextName;
            info = nextInfo;
            return true;
        };
        links.reapplyMemoToBuddyView = [this] { ++reapplied; };
        page.m_pSettings = &settings;
        page.m_pLinks = &links;
        SetPromptScript([this](const PromptRecord& box) {
            prompts.push_back(box.text);
            return answer;
        });
    }
    ~MemoInfoPageTest() override { SetPromptScript({}); }

    QTableWidget* List(int id) { return static_cast<QTableWidget*>(DialogControl(&page, id)); }
    std::vector<std::string> Rows(int id)
    {
        std::vector<std::string> rows;
        QTableWidget* list = List(id);
        for (int row = 0; row < list->rowCount(); ++row) {
            std::string text;
            for (int column = 0; column < list->columnCount(); ++column)
                text += (column > 0 ? "|" : "") + QStringToGbk(list->item(row, column)->text());
            rows.push_back(text);
        }
        return rows;
    }
    void Click(int button) { static_cast<QPushButton*>(DialogControl(&page, button))->click(); }
    void Select(int list, int row) { List(list)->selectRow(row); }

    CSettings settings;
    SettingsDlgLinks links;
    CMemoInfoPage page;
    std::vector<std::string> prompts, edited;
    std::string nextName, nextInfo;
    int answer = IDYES;
    int reapplied = 0;
};

TEST_F(MemoInfoPageTest, TheListsShowEveryFiledBuddyAndEveryMemoName)
{
    page.Load();
    // By buddy group in their order; an entry whose group does not exist is not listed.
    EXPECT_EQ(Rows(1216), (std::vector<std::string>{"王老师(00-AA-11-BB-22-CC)|同事",
                                                    "Bob(BOBPC)00-AA-11-BB-22-DD|同事", "SHORT|家人"}));
    EXPECT_EQ(Rows(1217), (std::vector<std::string>{"王老师|1|2|3|w@x.org|北京||00-AA-11-BB-22-CC",
                                                    "李四|||||||00-AA-11-BB-22-FF"}));
    // Nothing changed: OK leaves the maps, the orphan entry included, and the buddy view alone.
    const Map groups = settings.memoGroupNames, names = settings.memoNickNames;
    EXPECT_TRUE(page.Apply());
    EXPECT_EQ(settings.memoGroupNames, groups);
    EXPECT_EQ(settings.memoNickNames, names);
    EXPECT_EQ(reapplied, 0);
    // Without an opener's help, the buttons that need it are greyed.
    SettingsDlgLinks none;
    page.m_pLinks = &none;
    page.Load();
    for (const int id : {1001, 1002, 1006})
        EXPECT_FALSE(DialogControl(&page, id)->isEnabled()) << id;
    EXPECT_TRUE(DialogControl(&page, 1004)->isEnabled());
}

TEST_F(MemoInfoPageTest, GroupRowsAreMovedAndDeletedAndOkWritesThemBack)
{
    page.Load();
    Click(1004);
    Click(1005);
    EXPECT_EQ(prompts, (std::vector<std::string>{"您还没有选择要修改的记录!", "您还没有选择要删除的记录!"}));

    Select(1216, 2);
    // Picking the group the row has already is no change.
    std::string shownOld;
    WhenDialogShows<CRenameGroupDlg>([&](CRenameGroupDlg& dialog) {
        shownOld = QStringToGbk(dialog.m_oldNameEdit->text());
        EXPECT_TRUE(dialog.m_oldNameEdit->isReadOnly());
        EXPECT_FALSE(dialog.m_namesBox->isEditable());
        dialog.m_namesBox->setCurrentText(GbkToQString(shownOld));
        dialog.OnOK();
    });
    Click(1004);
    ASSERT_FALSE(shownOld.empty());
    EXPECT_EQ(Rows(1216).back(), "SHORT|" + shownOld);
    EXPECT_FALSE(page.m_bGroupsChanged);
    std::vector<std::string> offered;
    WhenDialogShows<CRenameGroupDlg>([&](CRenameGroupDlg& dialog) {
        for (int i = 0; i < dialog.m_namesBox->count(); ++i)
            offered.push_back(QStringToGbk(dialog.m_namesBox->itemText(i)));
        dialog.m_namesBox->setCurrentText(GbkToQString("同事"));
        dialog.OnOK();
    });
    Click(1004);
    EXPECT_EQ(offered, (std::vector<std::string>{"我的好友", "自己", "黑名单", "同事", "家人"}));
    EXPECT_EQ(Rows(1216).back(), "SHORT|同事");
    Select(1216, 0);
    answer = IDNO;
    Click(1005);
    EXPECT_EQ(Rows(1216).size(), 3u);
    answer = IDYES;
    Click(1005);
    EXPECT_EQ(Rows(1216).size(), 2u);

    EXPECT_TRUE(page.Apply());
    // The rows are the map now: the orphan entry went with the change; the names were not touched.
    EXPECT_EQ(settings.memoGroupNames, (Map{{"00AA11BB22DD", "同事"}, {"SHORT", "同事"}}));
    EXPECT_EQ(settings.memoNickNames.size(), 2u);
    EXPECT_EQ(reapplied, 1);
}

TEST_F(MemoInfoPageTest, MemoRowsTakeTheDialogsAnswerAndAnEmptyNameDeletesTheRow)
{
    page.Load();
    Select(1217, 1);
    nextName = "李老四";
    nextInfo = "#~$#  #~$##~$##~$##~$##~$#";  // only blanks: no details
    Click(1006);
    EXPECT_EQ(edited, std::vector<std::string>{"李四|"});
    EXPECT_EQ(Rows(1217).back(), "李老四|||||||00-AA-11-BB-22-FF");
    Select(1217, 0);
    nextName = "";
    Click(1006);
    EXPECT_EQ(Rows(1217).size(), 1u);
    // An import rebuilds both lists from the settings and drops what was not applied.
    links.importMemoGroups = [this] { settings.memoNickNames["0011223344AA"] = "新来的"; };
    page.Load();
    EXPECT_EQ(Rows(1217).size(), 2u);
    Click(1002);
    EXPECT_EQ(Rows(1217).size(), 3u);
    Select(1217, 2);
    Click(1007);
    EXPECT_TRUE(page.Apply());
    EXPECT_EQ(settings.memoNickNames, (Map{{"00AA11BB22CC", "王老师"}, {"0011223344AA", "新来的"}}));
    EXPECT_EQ(settings.memoUsesInfos, (Map{{"00AA11BB22CC", "1#~$#2#~$#3#~$#w@x.org#~$#北京#~$##~$#"},
                                           {"0011223344AA", ""}}));
    EXPECT_EQ(settings.memoGroupNames.size(), 4u);
}

}  // namespace
