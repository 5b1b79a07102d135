// The panel's commands on the tree's selected group: its rights and its visibility while invisible.
#include "mainwnd/buddy_commands.h"
#include "mainwnd/buddy_tree_fixture.h"
#include "controls/dialog_fields.h"
#include "net/message_commands.h"
#include "settingsui/group_rights_dlg.h"
#include "mainwnd/modal_answer.h"
#include "platform/message_box.h"
#include "support/pump_events.h"

#include <QCheckBox>

namespace {

// Drives the buddy panel with WM_COMMAND while a row of its tree is selected, then reads the
// result from the group records, the command's enabled and checked state and the engine's refresh
// count. The fixture switches to the tree view, creates the panel's window and answers message
// boxes with IDOK, keeping their texts in prompts. A test selects a header or buddy row before it
// asks for the command's state or runs it, because both depend on the current selection.
class PanelGroupCommands : public BuddyTreeFixture {
protected:
    void SetUp() override
    {
        BuddyTreeFixture::SetUp();
        settings.MembersShowMode = 1;
        panel.CreateWindowHandle();
        SetPromptScript([this](const PromptRecord& box) {
            prompts.push_back(box.text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        // The script's lambda holds this fixture's address, so it is taken away before the fixture
        // goes.
        SetPromptScript({});
        BuddyTreeFixture::TearDown();
    }

    // Headers are told from buddy rows by data being 0, and the name is taken out of the header's
    // text before comparing. Null when no header matches, which Select reports as a failure.
    HTREEITEM Header(const std::string& name)
    {
        for (HTREEITEM item = tree->GetRootItem(); item != nullptr; item = tree->GetNextItem(item))
            if (item->data == 0 && GroupNameOfHeader(item->text) == name) return item;
        return nullptr;
    }
    void Select(HTREEITEM row)
    {
        ASSERT_NE(row, nullptr);
        tree->SelectItemFocus(row);
    }
    void Run(UINT id) { panel.SendMessage(WM_COMMAND, id, 0); }

    std::vector<std::string> prompts;
};

TEST_F(PanelGroupCommands, TheRightsOfAnOwnGroupAreEditedInItsRecord)
{
    Online({.name = "Amy", .localGroup = "同事"});
    Select(Header("同事"));
    EXPECT_EQ(panel.BuddyCommandState(ID_GROUP_RIGHTS).enabled, true);
    bool shown = false;
    // Registered before the command runs, since the dialog is modal and Run returns only after
    // this callback has closed it with OnOK.
    WhenDialogShows<CBuddyGroupRightsDlg>([&shown](CBuddyGroupRightsDlg& dialog) {
        shown = true;
        static_cast<QCheckBox*>(DialogControl(&dialog, 1208))->setChecked(true);
        static_cast<QCheckBox*>(DialogControl(&dialog, 1209))->setChecked(true);
        dialog.OnOK();
    });
    Run(ID_GROUP_RIGHTS);
    EXPECT_TRUE(shown);
    EXPECT_EQ(Group("同事").ownRemoteAssist, 1);
    EXPECT_EQ(Group("同事").remoteAssist, 1);
    // A group that was not selected keeps its rights.
    EXPECT_EQ(Group("我的好友").remoteAssist, 0);
}

TEST_F(PanelGroupCommands, TheRightsCommandRefusesTheBlackListAndExplainsAutomaticGroups)
{
    Select(Header("黑名单"));
    EXPECT_EQ(panel.BuddyCommandState(ID_GROUP_RIGHTS).enabled, false);
    // A buddy row or the list view leave the command greyed too.
    Select(RowOf(Online({.name = "Amy"})));
    EXPECT_EQ(panel.BuddyCommandState(ID_GROUP_RIGHTS).enabled, false);

    // Set before the tree is rebuilt. Bob has no local group, so his peerGroup gives the header,
    // which the ASSERT below confirms is an automatic one.
    settings.MyFriendsAutoGroup = 1;
    tree->ResetGroups(TRUE);
    Online({.name = "Bob", .peerGroup = "Sales"});
    Select(Header("Sales"));
    ASSERT_TRUE(CBuddyTreeCtrl::IsAutoGroupHeader(tree->GetCaretItem()));
    EXPECT_EQ(panel.BuddyCommandState(ID_GROUP_RIGHTS).enabled, true);
    Run(ID_GROUP_RIGHTS);  // no dialog: a modal one would hang the test here
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0].find("请先把该组用户分成一个组"), std::string::npos);
}

TEST_F(PanelGroupCommands, VisibilityToAGroupTogglesItsFlagAndAnnouncesItOnlyWhileInvisible)
{
    BuddyRecord* amy = Online({.name = "Amy", .localGroup = "同事"});
    Select(RowOf(amy));  // a buddy row stands for its local group
    EXPECT_EQ(panel.BuddyCommandState(ID_VISIBLE_TO_GROUP).enabled, true);
    EXPECT_EQ(panel.BuddyCommandState(ID_VISIBLE_TO_GROUP).checked, false);
    Run(ID_VISIBLE_TO_GROUP);
    // Gives a posted refresh time to arrive, so that the zero below means none was sent.
    PumpFor(std::chrono::milliseconds(10));
    EXPECT_EQ(Group("同事").stayVisible, 1);
    EXPECT_EQ(panel.BuddyCommandState(ID_VISIBLE_TO_GROUP).checked, true);
    EXPECT_EQ(panel.engine.refreshes, 0);

    // From here the same toggle, now 1 back to 0, must also refresh the engine once.
    settings.StatusValue |= kStatusInvisible;
    Select(Header("同事"));
    Run(ID_VISIBLE_TO_GROUP);
    PumpFor(std::chrono::milliseconds(10));
    EXPECT_EQ(Group("同事").stayVisible, 0);
    EXPECT_EQ(panel.engine.refreshes, 1);

    Select(Header("黑名单"));
    EXPECT_EQ(panel.BuddyCommandState(ID_VISIBLE_TO_GROUP).enabled, false);
    // Sent although the command is greyed: the handler itself has to leave the black list's flag
    // alone.
    Run(ID_VISIBLE_TO_GROUP);
    EXPECT_EQ(Group("黑名单").stayVisible, 0);
    // In list mode the tree's selection no longer counts, even on a row that enabled the command
    // before.
    settings.MembersShowMode = 0;
    Select(RowOf(amy));
    EXPECT_EQ(panel.BuddyCommandState(ID_VISIBLE_TO_GROUP).enabled, false);
}

}  // namespace
