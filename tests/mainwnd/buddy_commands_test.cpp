/*
 * Exercises the buddy panel's menus and commands without a user. The tests put buddies into the
 * tree, select rows by click or focus, call the panel's handlers directly, and then read back the
 * shown rows, the settings and the message texts. A dialog is answered by a callback that has to
 * be registered before the command that opens it, because the command returns only after the
 * dialog is closed. Group commands carry the group's position in the settings, so their ids are
 * worked out from the current group list.
 */
#include "mainwnd/buddy_commands.h"

#include "mainwnd/buddy_tree_fixture.h"
#include "mainwnd/buddy_tree_input.h"
#include "controls/dialog_fields.h"
#include "mainwnd/group_name_dlg.h"
#include "mainwnd/memo_name_dlg.h"
#include "mainwnd/modal_answer.h"
#include "mainwnd/web_pane_width.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"
#include "support/pump_events.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>

#include <set>

namespace {

// Message boxes are answered with IDOK and their texts kept, so commands that report their result
// run through unattended.
class BuddyCommands : public BuddyTreeFixture {
protected:
    void SetUp() override
    {
        BuddyTreeFixture::SetUp();
        settings.SmallIconSelShowLarge = 0;
        settings.MembersShowMode = 1;
        SetPromptScript([this](const PromptRecord& box) {
            prompts.push_back(box.text);
            return IDOK;
        });
        // The tree needs a fixed size and a shown panel, because the tests click rows at their
        // places; the short pumping lets the show and layout events be handled first.
        panel.resize(300, 400);
        tree->setGeometry(0, 0, 300, 400);
        panel.show();
        PumpFor(std::chrono::milliseconds(20));
    }
    void TearDown() override
    {
        // The script captures this fixture, so it is replaced before the fixture goes away;
        // otherwise a later message box would write into a destroyed vector.
        SetPromptScript({});
        BuddyTreeFixture::TearDown();
    }

    // The texts of a menu's items, "-" for a separator, a submenu's entries in brackets.
    static std::string Items(const QMenu* menu)
    {
        // The bar goes between items only, so two entries around a separator give "新建组|-|刷新". The
        // menu must not be null.
        std::string texts;
        for (const QAction* action : menu->actions()) {
            if (!texts.empty()) texts += "|";
            texts += action->isSeparator() ? std::string("-") : QStringToGbk(action->text());
        }
        return texts;
    }
    // Searches the menu's own entries without descending. An entry with the right text but no
    // submenu is passed over, and null means that none matched.
    static QMenu* Submenu(QMenu* menu, const char* text)
    {
        for (QAction* action : menu->actions())
            if (action->menu() != nullptr && QStringToGbk(action->text()) == text) return action->menu();
        return nullptr;
    }
    // The id is the first move id plus the group's position, so the group at position 0 gets
    // ID_MOVE_TO_GROUP_FIRST itself. The group has to exist: a missing one gives a negative
    // position and thus an id outside the range.
    UINT MoveCommandOf(const char* group)
    {
        return ID_MOVE_TO_GROUP_FIRST + static_cast<UINT>(FindBuddyGroup(settings, group));
    }

    // In the order the boxes appeared, so back() right after a command is that command's last
    // message.
    std::vector<std::string> prompts;
};

TEST_F(BuddyCommands, TheBuddyMenuShowsItsItemsAndEveryGroupAsAMoveTarget)
{
    BuddyRecord* amy = Online({.name = "Amy", .localGroup = "同事"});
    std::strcpy(amy->identity, "00AA11BB22CC");
    // More groups than the old command range held: every one is listed with an id of its own.
    for (int i = 0; i < 120; ++i)
        AppendBuddyGroup(settings, MakeBuddyGroupRecord("组" + std::to_string(i)));
    settings.LASTPERSON_STR = {"甲", "乙", "丙", "丁"};
    // The click selects Amy before the menu is made; the enabled send entry checked at the end
    // depends on one buddy being selected.
    ClickRow(tree, RowOf(amy));
    const std::unique_ptr<QMenu> menu = panel.MakeTreeMenu(RowOf(amy));
    EXPECT_EQ(
        Items(menu.get()),
        "发送消息|发送文件|发送文件夹|-|更改用户名及用户资料|隐身对该组成员可见|我的好友组下成员自动分组|"
        "把好友移动到组...|-|新建组|管理组|组权限设置|修改组名|排序|-|增加其他网段好友|-|个人及系统设置|-|"
        "外观设置|-|最近联系人|-|其它功能|-|刷新");
    QMenu* move = Submenu(menu.get(), "把好友移动到组...");
    ASSERT_NE(move, nullptr);
    // Equal counts also show that an ordinary group's submenu has no separator and no additional
    // entry for creating a group.
    ASSERT_EQ(move->actions().size(), static_cast<qsizetype>(settings.MemberGroups.size()));
    // A set drops duplicates, so its size reaches the number of groups only if all ids differ.
    std::set<int> ids;
    for (const QAction* action : move->actions()) {
        ids.insert(action->data().toInt());
        EXPECT_TRUE(IsMoveToGroupCommand(action->data().toUInt()));
    }
    EXPECT_EQ(ids.size(), settings.MemberGroups.size());
    // Amy's own group is checked; the other entries are not.
    EXPECT_TRUE(move->actions()[FindBuddyGroup(settings, "同事")]->isChecked());
    EXPECT_FALSE(move->actions()[0]->isChecked());
    // The submenu has ten places for recent contacts: the four remembered names come first and six
    // placeholders fill the rest.
    EXPECT_EQ(Items(Submenu(menu.get(), "最近联系人")),
              "甲|乙|丙|丁|(无)|(无)|(无)|(无)|(无)|(无)|-|向指定计算机IP地址发送信息");
    EXPECT_TRUE(menu->actions()[0]->isEnabled());  // 发送消息 for one buddy
}

// Neither menu belongs to a group header, so both lack the entries for group rights, renaming and
// visibility. The one for the empty area also lacks sending, moving and sorting, which need
// buddies to act on.
TEST_F(BuddyCommands, TheListAndTheEmptyAreaHaveMenusOfTheirOwn)
{
    settings.LASTPERSON_STR = {"甲"};
    const std::unique_ptr<QMenu> list = panel.MakeListMenu();
    EXPECT_EQ(Items(list.get()),
              "发送消息|发送文件|发送文件夹|-|更改用户名及用户资料|把好友移动到组...|-|新建组|管理组|排序|-|"
              "增加其他网段好友|-|个人及系统设置|-|外观设置|-|最近联系人|-|其它功能|-|刷新");
    // The list offers the groups, never the entry that creates an automatic group's.
    EXPECT_EQ(Submenu(list.get(), "把好友移动到组...")->actions().size(),
              static_cast<qsizetype>(settings.MemberGroups.size()));
    const std::unique_ptr<QMenu> more = panel.MakeMoreMenu();
    EXPECT_EQ(Items(more.get()),
              "新建组|管理组|-|增加其他网段好友|-|个人及系统设置|-|外观设置|-|最近联系人|-|其它功能|-|刷新");
    EXPECT_EQ(QStringToGbk(Submenu(more.get(), "最近联系人")->actions()[0]->text()), "甲");
    // Nothing has been selected in this test, so these entries must be enabled without a
    // selection.
    EXPECT_TRUE(FindMenuCommand(more.get(), ID_ADD_SUBNET_BUDDIES)->isEnabled());
    EXPECT_TRUE(FindMenuCommand(more.get(), ID_SETTINGS)->isEnabled());
    EXPECT_TRUE(FindMenuCommand(more.get(), ID_NEW_GROUP)->isEnabled());
}

// The last argument tells which edge moves. With 0 the right edge stays and left becomes 900 - 300
// = 600; with 1 the left edge stays and right becomes 100 + 300 = 400. Top and bottom are
// untouched.
TEST(RememberedWidth, TheMovedEdgeGoesBack)
{
    const RECT window{100, 50, 900, 650};
    const RECT left = RectWithRememberedWidth(window, 300, 0);
    // Copying the edges into a vector lets one assertion compare all four and print them when it
    // fails.
    EXPECT_EQ((std::vector<LONG>{left.left, left.top, left.right, left.bottom}),
              (std::vector<LONG>{600, 50, 900, 650}));
    const RECT right = RectWithRememberedWidth(window, 300, 1);
    EXPECT_EQ((std::vector<LONG>{right.left, right.top, right.right, right.bottom}),
              (std::vector<LONG>{100, 50, 400, 650}));
}

TEST_F(BuddyCommands, OnlyAnAutomaticGroupOffersToCreateItsGroup)
{
    settings.MyFriendsAutoGroup = 1;
    // The tree is reset after the switch is turned on and before the buddies enter, so they are
    // filed under automatic headers.
    tree->ResetGroups(TRUE);
    Online({.name = "Pat"});  // announces no group
    Online({.name = "Lee", .peerGroup = "研发部"});
    AppendBuddyGroup(settings, MakeBuddyGroupRecord("其他好友"));
    // A create entry stands behind all groups, so looking at the last item is enough. The text is
    // returned as a copy because the menu is destroyed when the lambda ends.
    const auto lastItem = [&](HTREEITEM header) {
        const std::unique_ptr<QMenu> menu = panel.MakeTreeMenu(header);
        return QStringToGbk(Submenu(menu.get(), "把好友移动到组...")->actions().back()->text());
    };
    // The mark alone finds the header of buddies who announce no group; an announced group's name
    // followed by the mark finds that group's automatic header. The create entry is offered here
    // although 其他好友 exists already.
    EXPECT_EQ(lastItem(tree->FindGroupNode(std::string(kAutoGroupMark))),
              "创建“其他好友”组，并移动好友至该组中");
    EXPECT_EQ(lastItem(tree->FindGroupNode(std::string("研发部") + kAutoGroupMark)),
              "创建“研发部”组，并移动好友至该组中");
    // 同事 is an ordinary group, so its last entry is simply the last group in the list, the one
    // appended above.
    EXPECT_EQ(lastItem(tree->FindGroupNode("同事")), "其他好友");
}

TEST_F(BuddyCommands, TwoSelectedBuddiesMoveIntoANewGroup)
{
    BuddyRecord* amy = Online({.name = "Amy"});
    BuddyRecord* bob = Online({.name = "Bob"});
    // Memo groups are stored by identity, so the two records need different ones; with a shared
    // identity a single entry would satisfy both checks below.
    std::strcpy(amy->identity, "00AA11BB22CC");
    std::strcpy(bob->identity, "00AA11BB22CD");
    WhenDialogShows<CGroupNameDlg>([](CGroupNameDlg& dialog) {
        SetEditText(dialog.m_nameEdit, "项目组");
        dialog.m_after->setChecked(true);
        dialog.OnOK();
    });
    panel.OnBuddyCommand(ID_NEW_GROUP);
    ASSERT_GE(FindBuddyGroup(settings, "项目组"), 0);
    ClickRow(tree, RowOf(amy));
    // The control key adds Bob to the selection; a plain click would leave Bob alone selected and
    // only one buddy would move.
    ClickRow(tree, RowOf(bob), Qt::ControlModifier);
    panel.OnBuddyCommand(MoveCommandOf("项目组"));
    EXPECT_EQ(settings.memoGroupNames["00AA11BB22CC"], "项目组");
    EXPECT_EQ(settings.memoGroupNames["00AA11BB22CD"], "项目组");
    EXPECT_EQ(Shown(), (RowTexts{"*我的好友(0)", "*自己(0)", "*黑名单(0)", "*同事(0)", "*项目组(2)", "  Amy",
                                 "  Bob"}));
    EXPECT_EQ(prompts.back(), "成功对 2 个移动至组 项目组 中");
    // A name that a group bears already is refused.
    WhenDialogShows<CGroupNameDlg>([](CGroupNameDlg& dialog) {
        // The trailing blanks are part of the test: the name is trimmed before it is compared, so
        // this counts as 项目组.
        SetEditText(dialog.m_nameEdit, "项目组  ");
        dialog.OnOK();
    });
    panel.OnBuddyCommand(ID_NEW_GROUP);
    EXPECT_EQ(prompts.back(), "您要新增的组名已存在.");
}

TEST_F(BuddyCommands, TheCreateEntryFilesAWholeAutomaticGroupUnderItsName)
{
    settings.MyFriendsAutoGroup = 1;
    tree->ResetGroups(TRUE);
    BuddyRecord* pat = Online({.name = "Pat"});
    BuddyRecord* lee = Online({.name = "Lee", .peerGroup = "研发部"});
    std::strcpy(pat->identity, "00AA11BB22C1");
    std::strcpy(lee->identity, "00AA11BB22C2");
    // With the header selected instead of a buddy, the command applies to the members under it.
    tree->SelectItemFocus(tree->FindGroupNode(std::string(kAutoGroupMark)));
    // The groups use the ids at offsets 0 to n - 1, so offset n is the create entry. It is
    // computed before the command, which itself makes the list longer.
    const UINT create = ID_MOVE_TO_GROUP_FIRST + static_cast<UINT>(settings.MemberGroups.size());
    panel.OnMoveToGroup(create);
    EXPECT_EQ(std::string(pat->localGroup), "其他好友");
    // Lee is shown under the automatic 研发部 header, but automatic grouping does not change the
    // record's own group, and filing Pat's header leaves Lee alone.
    EXPECT_EQ(std::string(lee->localGroup), "我的好友");
    EXPECT_EQ(Shown().back(), "  Pat");
    EXPECT_EQ(Shown()[Shown().size() - 2], "*其他好友(1)");
    // Filing an automatic group under "我的好友" changes nothing.
    tree->SelectAll(FALSE);
    tree->SelectItemFocus(tree->FindGroupNode(std::string("研发部") + kAutoGroupMark));
    panel.OnMoveToGroup(MoveCommandOf("我的好友"));
    // count looks without inserting, whereas operator[] would add an empty entry for a missing
    // identity.
    EXPECT_EQ(settings.memoGroupNames.count("00AA11BB22C2"), 0u);
}

TEST_F(BuddyCommands, TheSortEntryTurnsAGroupsOrderAroundOnTheSecondChoice)
{
    Online({.name = "Amy", .localGroup = "同事"});
    Online({.name = "Bob", .localGroup = "同事"});
    tree->SelectItemFocus(tree->FindGroupNode("同事"));
    // 同事 is the last group, so its two members are the last two rows. Cutting the two leading
    // blanks turns "  Bob" and "  Amy" into "BobAmy".
    const auto names = [&] {
        std::vector<std::string> rows = Shown();
        return rows[rows.size() - 2].substr(2) + rows.back().substr(2);
    };
    panel.OnSortMembers(ID_SORT_FIRST);  // by user name
    // The first choice stores 8 and puts Bob before Amy; the same choice again stores 0 and
    // restores the ascending order.
    EXPECT_EQ(Group("同事").sortSetting, 8);
    EXPECT_EQ(names(), "BobAmy");
    panel.OnSortMembers(ID_SORT_FIRST);
    EXPECT_EQ(Group("同事").sortSetting, 0);
    EXPECT_EQ(names(), "AmyBob");
    EXPECT_FALSE(Group("同事").collapsed);
}

TEST_F(BuddyCommands, RenamingAGroupCarriesItsMembersAndMemoEntries)
{
    BuddyRecord* amy = Online({.name = "Amy", .localGroup = "同事"});
    // The entry is put in directly and no identity is set on Amy, so the rename has to update the
    // stored map and the online record separately.
    settings.memoGroupNames["00AA11BB22CC"] = "同事";
    tree->SelectItemFocus(tree->FindGroupNode("同事"));
    WhenDialogShows<CEditGroupNameDlg>([](CEditGroupNameDlg& dialog) {
        EXPECT_EQ(EditText(dialog.m_oldEdit), "同事");
        SetEditText(dialog.m_newEdit, "同学");
        dialog.OnOK();
    });
    panel.OnBuddyCommand(ID_RENAME_GROUP);
    EXPECT_EQ(std::string(amy->localGroup), "同学");
    EXPECT_EQ(settings.memoGroupNames["00AA11BB22CC"], "同学");
    EXPECT_EQ(Shown().back(), "  Amy");
    EXPECT_EQ(Shown()[Shown().size() - 2], "*同学(1)");
    EXPECT_GE(FindBuddyGroup(settings, "同学"), 0);
}

TEST_F(BuddyCommands, AMemoNameReplacesTheShownNameAndAnEmptyOneBringsBackTheAnnouncedName)
{
    BuddyRecord* amy = Online({.name = "Amy", .localGroup = "同事"});
    std::strcpy(amy->identity, "00AA11BB22CC");
    // This is the name the row falls back to once the memo name is removed, so it has to be set by
    // hand for a record that never announced itself.
    std::strcpy(amy->announcedNickname, "Amy");
    ClickRow(tree, RowOf(amy));
    WhenDialogShows<CMemoNameDlg>([](CMemoNameDlg& dialog) {
        SetEditText(dialog.m_memoNameEdit, "王老师 ");
        SetEditText(dialog.m_fieldEdits[3], "wang@example.org");
        dialog.OnOK();
    });
    panel.OnBuddyCommand(ID_CHANGE_BUDDY_NAME);
    EXPECT_EQ(settings.memoNickNames["00AA11BB22CC"], "王老师");
    // Seven fields are joined by "#~$#", with empty ones kept. Index 3 therefore has three
    // separators before it and three after it, and a field is known by its position alone.
    EXPECT_EQ(settings.memoUsesInfos["00AA11BB22CC"], "#~$##~$##~$#wang@example.org#~$##~$##~$#");
    // Three Chinese characters take six bytes in GBK; the row's text may go on after the name.
    EXPECT_EQ(RowOf(amy)->text.substr(0, 6), "王老师");
    // An empty name while a field holds text is refused; emptied fields let it go.
    WhenDialogShows<CMemoNameDlg>([this](CMemoNameDlg& dialog) {
        // The field filled on the first visit is loaded again, which is why an empty name is
        // refused here.
        SetEditText(dialog.m_memoNameEdit, "");
        dialog.OnOK();
        EXPECT_NE(prompts.back().find("备注名不能为空"), std::string::npos);
        // The refused dialog stays open, so the same callback can correct it and confirm again. A
        // single blank counts as an empty field.
        SetEditText(dialog.m_fieldEdits[3], " ");
        dialog.OnOK();
    });
    panel.OnBuddyCommand(ID_CHANGE_BUDDY_NAME);
    EXPECT_EQ(settings.memoNickNames.count("00AA11BB22CC"), 0u);
    EXPECT_EQ(settings.memoUsesInfos.count("00AA11BB22CC"), 0u);
    EXPECT_EQ(std::string(amy->displayName), "Amy");
}

TEST_F(BuddyCommands, ClicksOnAHeaderFoldItsGroupAndACollapseAllLeavesHeadersOnly)
{
    Online({.name = "Amy", .localGroup = "同事"});
    Online({.name = "Bob"});
    ClickRow(tree, tree->FindGroupNode("同事"));
    EXPECT_EQ(Group("同事").collapsed, 1);
    // A folded group hides its members, so its header is the last row, but the number in the
    // header still counts Amy.
    EXPECT_EQ(Shown().back(), "*同事(1)");
    ClickRow(tree, tree->FindGroupNode("同事"));
    EXPECT_EQ(Shown().back(), "  Amy");
    panel.OnBuddyCommand(ID_COLLAPSE_ALL_GROUPS);
    EXPECT_EQ(Shown(), (RowTexts{"*我的好友(1)", "*自己(0)", "*黑名单(0)", "*同事(1)"}));
    panel.OnBuddyCommand(ID_EXPAND_ALL_GROUPS);
    // Four headers and two buddies.
    EXPECT_EQ(Shown().size(), 6u);
}

}  // namespace
