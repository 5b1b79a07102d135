// The memo page opened from the panel's settings button: what it changes shows in the buddy tree as
// soon as the dialog is confirmed.
#include "controls/dialog_fields.h"
#include "mainwnd/buddy_commands.h"
#include "mainwnd/buddy_tree_fixture.h"
#include "mainwnd/memo_name_dlg.h"
#include "mainwnd/modal_answer.h"
#include "platform/message_box.h"
#include "settingsui/settings_dlg.h"
#include "settingsui/settings_page.h"
#include "support/config_home.h"
#include "support/pump_events.h"

#include <QPushButton>
#include <QTableWidget>

#include <algorithm>
#include <cstring>

namespace {

class MemoPageOfPanel : public BuddyTreeFixture {
protected:
    void SetUp() override
    {
        BuddyTreeFixture::SetUp();
        settings.MembersShowMode = 1;
        // Answers yes to every prompt, so a confirmation raised by the page cannot stop the test
        // waiting for a user.
        SetPromptScript([](const PromptRecord&) { return IDYES; });
        panel.CreateWindowHandle();
        panel.resize(300, 400);
        tree->setGeometry(0, 0, 300, 400);
        panel.show();
        PumpFor(std::chrono::milliseconds(20));
    }
    // The settings dialog goes first, while the panel and settings it was opened from still exist;
    // the script is cleared so that later tests do not inherit the answer.
    void TearDown() override
    {
        panel.DestroySettingsDialog();
        SetPromptScript({});
        BuddyTreeFixture::TearDown();
    }
    void Click(QWidget* page, int id) { static_cast<QPushButton*>(DialogControl(page, id))->click(); }
    // The header the buddy's row stands under.
    std::string GroupOf(const std::string& name)
    {
        std::string header;
        for (const std::string& row : Shown()) {
            if (row.starts_with("  ")) {
                if (row.substr(2) == name) return header;
            } else {
                header = row;
            }
        }
        return "<not shown>";
    }

    FreshConfigHome home;
};

TEST_F(MemoPageOfPanel, ANewMemoNameAndADeletedMemoGroupShowInTheTreeAtOnce)
{
    const char identity[] = "00AA11BB22CC";
    settings.memoNickNames[identity] = "王老师";
    settings.memoGroupNames[identity] = "同事";
    settings.memoAddresses[identity] = "198.18.0.1";
    BuddyRecord* amy = Online({.name = "王老师", .localGroup = "同事"});
    // The identity is the key of the memo maps filled above, which ties this online buddy to its
    // memo name and group.
    std::strcpy(amy->identity, identity);
    std::strcpy(amy->announcedNickname, "Amy");
    ASSERT_EQ(GroupOf("王老师"), "*同事(1)");

    panel.SendMessage(WM_COMMAND, ID_SETTINGS_BUTTON);
    CSettingsDlg* dialog = panel.m_pSettingsDlg;
    ASSERT_NE(dialog, nullptr);
    dialog->ShowPage(CSettingsDlg::kMemoInfo);
    QWidget* page = dialog->Page(CSettingsDlg::kMemoInfo);
    static_cast<QTableWidget*>(DialogControl(page, 1217))->selectRow(0);
    // Registered before the click, because the name dialog runs its modal loop inside Click and
    // the steps must already be waiting for it.
    WhenDialogShows<CMemoNameDlg>([](CMemoNameDlg& names) {
        EXPECT_EQ(EditText(names.m_oldNameEdit), "王老师");
        SetEditText(names.m_memoNameEdit, "王主任");
        names.OnOK();
    });
    Click(page, 1006);
    static_cast<QTableWidget*>(DialogControl(page, 1216))->selectRow(0);
    Click(page, 1005);
    // Nothing reaches the tree before OK.
    EXPECT_EQ(GroupOf("王老师"), "*同事(1)");
    dialog->OnOK();

    EXPECT_EQ(settings.memoNickNames[identity], "王主任");
    EXPECT_EQ(settings.memoGroupNames.count(identity), 0u);
    // With its memo group gone the buddy falls back to the "我的好友" header, under the new name.
    EXPECT_EQ(GroupOf("王主任"), "*我的好友(1)");
}

}  // namespace
