// The buddy panel driven as a user drives it, through the X server: the right-click menu, moving two
// selected buddies into a new group, a memo name that outlives a restart, and the list sorted by a
// clicked column. Screenshots are kept beside the test program (buddy_menu_x11.png, buddy_list_x11.png).
#include "app/head_image_lists.h"
#include "app/messenger_app.h"
#include "common/buddy_groups.h"
#include "common/settings.h"
#include "controls/skinned_header.h"
#include "controls/user_list_ctrl.h"
#include "mainwnd/buddy_commands.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/buddy_record_maker.h"
#include "mainwnd/buddy_tree_ctrl.h"
#include "mainwnd/group_name_dlg.h"
#include "mainwnd/memo_name_dlg.h"
#include "net/buddy_identity.h"
#include "net/buddy_list.h"
#include "net/msg_engine.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"
#include "support/panel_in_shell.h"
#include "support/panel_over_test_engine.h"
#include "support/pump_events.h"
#include "support/x11_input.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <memory>

namespace {

// Holds one test's settings, panel and buddy records. Buddies are added straight to the engine's
// host list, then SwitchViewStyle brings them into the view, and only then can clicks be aimed at
// them. The members are destroyed in reverse order, records before panel, so Drop must have
// emptied the host list and released the panel by then.
class BuddyPanelOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests send input through the X server and grab the screen, neither of which the
        // offscreen platform offers. A failure here skips the test body.
        ASSERT_NE(QGuiApplication::platformName(), "offscreen");
        BuildHeadImageLists(app.HeadImages().Large(), app.HeadImages().Small());
        // Loading comes first, since it would overwrite the values set below.
        settings.Load();
        settings.MembersShowMode = 1;
        settings.MyFriendsAutoGroup = 0;
        settings.SmallIconSelShowLarge = 0;
        SetPromptScript([this](const PromptRecord& box) {
            prompts.push_back(box.text);
            return IDOK;
        });
        MakePanel();
    }
    void TearDown() override
    {
        SetPromptScript({});
        Drop();
    }

    // Kept apart from SetUp so that a test can drop the panel and make a new one over the same
    // settings, as a restart does.
    void MakePanel()
    {
        panel = ShowPanelWithViews(settings, std::make_unique<PanelInShell>(app));
        ASSERT_NE(panel, nullptr);
    }
    // The host list holds bare pointers to the records, so it is emptied before the panel goes. A
    // second call does nothing, which lets a test drop the panel itself before TearDown does.
    void Drop()
    {
        // GoogleTest calls TearDown even if SetUp stopped early, and then there is no panel yet.
        if (panel == nullptr) return;
        while (panel->engine.Hosts().GetCount() > 0)
            panel->engine.Hosts().Remove(panel->engine.Hosts().GetAt(0));
        panel.reset();
    }

    // Makes a buddy, keeps it in records and lends the engine a pointer. The pointer stays valid
    // while records grows, because the vector holds unique_ptrs and the buddy itself does not
    // move. For "Amy" the user is "Amy" and the host "PC-Amy".
    BuddyRecord* Online(BuddySpec spec, const char* identity)
    {
        spec.user = spec.name;
        spec.host = "PC-" + spec.name;
        records.push_back(std::make_unique<BuddyRecord>(MakeBuddy(spec)));
        BuddyRecord* buddy = records.back().get();
        // Identity and announced name are filled in before Add, so they are there when the list
        // takes the buddy.
        std::strcpy(buddy->identity, identity);
        std::strcpy(buddy->announcedNickname, spec.name.c_str());
        panel->engine.Hosts().Add(buddy);
        return buddy;
    }
    // The screen point of a buddy's or header's label in the tree.
    QPoint OnRow(HTREEITEM row)
    {
        QRect label;
        // TRUE asks for the rectangle of the label alone, so four pixels in from its left edge is
        // on the text. The rectangle is in viewport coordinates and the X pointer needs screen
        // ones.
        panel->m_tree->GetItemRect(row, &label, TRUE);
        return panel->m_tree->viewport()->mapToGlobal(QPoint(label.left() + 4, label.center().y()));
    }
    // The row is looked up at each call, since a buddy's row can change place when it is moved to
    // another group.
    QPoint OnBuddy(const BuddyRecord* buddy) { return OnRow(panel->m_tree->FindBuddyItem(buddy)); }
    // Walks the tree from the first item to the last. Buddies get two leading blanks and headers
    // none, so "Team(2)" and "  Bob" can be told apart.
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        for (HTREEITEM item = panel->m_tree->GetRootItem(); item != nullptr;
             item = panel->m_tree->GetNextItem(item))
            rows.push_back(panel->m_tree->BuddyOfItem(item) != nullptr ? "  " + item->text : item->text);
        return rows;
    }
    // The area is in screen coordinates: the whole root window is grabbed and the area cut out of
    // it, so a menu reaching beyond the panel can be included.
    void Shoot(const char* file, QRect area)
    {
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(area);
        shot.save(QString::fromLatin1(file));
        // Something besides the background: the texts of the rows or items.
        int dark = 0;
        // Each pixel with a grey value under 80 of 255 counts as one. An evenly light picture
        // counts none and fails the check for more than 100.
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                dark += qGray(shot.pixel(x, y)) < 80;
        EXPECT_GT(dark, 100) << file;
    }

    CMessengerApp app;
    CSettings settings{0, 0};
    std::unique_ptr<PanelOverTestEngine> panel;
    std::vector<std::unique_ptr<BuddyRecord>> records;
    std::vector<std::string> prompts;
};

TEST_F(BuddyPanelOnScreen, ARightClickShowsTheBuddyMenu)
{
    BuddyRecord* amy = Online({.name = "Amy", .ip = "198.18.0.21"}, "02AA00000021");
    panel->SwitchViewStyle();
    PumpFor(std::chrono::milliseconds(100));
    std::vector<std::string> items;
    // Registered before the click, because the menu runs its own event loop while it is open;
    // closing it at the end lets the click's handling finish.
    WhenMenuShows([&](QMenu& menu) {
        for (const QAction* action : menu.actions())
            if (!action->isSeparator()) items.push_back(QStringToGbk(action->text()));
        // Gives the menu time to be painted before the screen is grabbed.
        PumpFor(std::chrono::milliseconds(200));
        Shoot("buddy_menu_x11.png", menu.geometry().united(panel->geometry()));
        menu.close();
    });
    // Button 3 is the right button in X.
    ClickAt(OnBuddy(amy), 3);
    EXPECT_EQ(items, (std::vector<std::string>{"发送消息", "发送文件", "发送文件夹", "更改用户名及用户资料",
                                               "隐身对该组成员可见", "我的好友组下成员自动分组",
                                               "把好友移动到组...", "新建组", "管理组", "组权限设置",
                                               "修改组名", "排序", "增加其他网段好友", "个人及系统设置",
                                               "外观设置", "最近联系人", "其它功能", "刷新"}));
    // The right click also moves the caret to the row under the pointer, so the menu's commands
    // refer to that buddy.
    EXPECT_EQ(panel->m_tree->GetCaretItem(), panel->m_tree->FindBuddyItem(amy));
}

TEST_F(BuddyPanelOnScreen, TwoSelectedBuddiesMoveIntoANewGroupChosenFromTheMenu)
{
    BuddyRecord* amy = Online({.name = "Amy", .ip = "198.18.0.21"}, "02AA00000021");
    BuddyRecord* bob = Online({.name = "Bob", .ip = "198.18.0.22"}, "02AA00000022");
    // Cat is not selected and serves as the counter-check at the end: no memo group may be stored
    // for this identity.
    Online({.name = "Cat", .ip = "198.18.0.23"}, "02AA00000023");
    panel->SwitchViewStyle();
    PumpFor(std::chrono::milliseconds(100));
    ClickAt(OnBuddy(amy));
    ClickAt(OnBuddy(bob), 1, true);
    ASSERT_EQ(panel->m_tree->GetSelectedCount(), 2);

    // The new group through the menu and its name dialog, typed as a user types it.
    WhenMenuShows([](QMenu& menu) {
        // The entry is clicked at its centre with the real pointer instead of being triggered, so
        // the menu's own mouse handling is tested too.
        for (QAction* action : menu.actions())
            if (QStringToGbk(action->text()) == "新建组") {
                const QPoint at = menu.mapToGlobal(menu.actionGeometry(action).center());
                MoveTo(at);
                Xdotool({"click", "1"});
            }
    });
    // The name dialog opens only after the menu entry is clicked, inside the handling of that
    // click. A timer keeps running in the dialog's event loop, so it polls every 20 ms until the
    // dialog is the active modal widget.
    auto* named = new QTimer;
    named->setInterval(20);
    QObject::connect(named, &QTimer::timeout, [named] {
        auto* dialog = dynamic_cast<CGroupNameDlg*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) return;
        // Stopped before anything is pumped below: a further tick during the pumping would find
        // the same dialog and type the name a second time.
        named->stop();
        named->deleteLater();
        // Without a window manager the keys go to the window under the pointer.
        MoveTo(dialog->m_nameEdit->mapToGlobal(dialog->m_nameEdit->rect().center()));
        dialog->activateWindow();
        dialog->m_nameEdit->setFocus();
        // The change of focus has to arrive before the keys do, or the first letters would be
        // lost.
        PumpFor(std::chrono::milliseconds(100));
        Xdotool({"type", "--delay", "20", "Team"});
        PumpFor(std::chrono::milliseconds(100));
        dialog->m_after->setChecked(true);
        Xdotool({"key", "Return"});
        // If Return does not close the dialog, it is rejected after three seconds and the test
        // fails instead of hanging. The dialog is the timer's context object, so the call is
        // dropped if the dialog is destroyed earlier.
        QTimer::singleShot(3000, dialog, [dialog] { dialog->reject(); });
    });
    named->start();
    // Bob is already part of the selection, so the right click must keep both buddies selected;
    // the count is checked again once the group exists.
    ClickAt(OnBuddy(bob), 3);
    ASSERT_TRUE(PumpUntil([&] { return FindBuddyGroup(settings, "Team") >= 0; }));
    ASSERT_EQ(panel->m_tree->GetSelectedCount(), 2);

    // Then the move, chosen in the submenu "把好友移动到组...".
    WhenMenuShows([](QMenu& menu) {
        for (QAction* action : menu.actions()) {
            if (action->menu() == nullptr || QStringToGbk(action->text()) != "把好友移动到组...") continue;
            // Resting the pointer on the entry opens the submenu. Its items are located only after
            // it is visible, since they have no place on the screen before that.
            MoveTo(menu.mapToGlobal(menu.actionGeometry(action).center()));
            QMenu* groups = action->menu();
            PumpUntil([&] { return groups->isVisible(); });
            for (QAction* group : groups->actions())
                if (QStringToGbk(group->text()) == "Team") {
                    MoveTo(groups->mapToGlobal(groups->actionGeometry(group).center()));
                    Xdotool({"click", "1"});
                }
        }
    });
    ClickAt(OnBuddy(bob), 3);
    // The move's report is the sign that it is done. No message has been shown up to here, so the
    // first one ends the wait.
    ASSERT_TRUE(PumpUntil([&] { return !prompts.empty(); }));
    EXPECT_EQ(prompts.back(), "成功对 2 个移动至组 Team 中");
    EXPECT_EQ(Rows().back().substr(0, 5), "  Bob");
    // The last three rows are "Team(2)", "  Amy" and "  Bob", so the header is third from the end.
    EXPECT_EQ(Rows()[Rows().size() - 3], "Team(2)");
    // The stored groups know it after a load.
    CSettings stored{0, 0};
    // A fresh settings object reads what was stored, which shows that the move was saved and not
    // only kept in memory.
    stored.Load();
    EXPECT_GE(FindBuddyGroup(stored, "Team"), 0);
    EXPECT_EQ(stored.memoGroupNames["02AA00000021"], "Team");
    EXPECT_EQ(stored.memoGroupNames["02AA00000022"], "Team");
    EXPECT_EQ(stored.memoGroupNames.count("02AA00000023"), 0u);
}

TEST_F(BuddyPanelOnScreen, AMemoNameReplacesTheShownNameAndOutlivesARestart)
{
    BuddyRecord* amy = Online({.name = "Amy", .ip = "198.18.0.21"}, "02AA00000031");
    panel->SwitchViewStyle();
    PumpFor(std::chrono::milliseconds(100));
    ClickAt(OnBuddy(amy));
    // Works like the timer in the group test: it waits for the modal dialog, stops itself and then
    // types.
    auto* typed = new QTimer;
    typed->setInterval(20);
    QObject::connect(typed, &QTimer::timeout, [typed] {
        auto* dialog = dynamic_cast<CMemoNameDlg*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) return;
        typed->stop();
        typed->deleteLater();
        MoveTo(dialog->m_memoNameEdit->mapToGlobal(dialog->m_memoNameEdit->rect().center()));
        dialog->activateWindow();
        dialog->m_memoNameEdit->setFocus();
        // Selects the name already in the field, so the typed text replaces it instead of being
        // added to it.
        dialog->m_memoNameEdit->selectAll();
        PumpFor(std::chrono::milliseconds(100));
        Xdotool({"type", "--delay", "20", "Teacher"});
        PumpFor(std::chrono::milliseconds(100));
        Xdotool({"key", "Return"});
        QTimer::singleShot(3000, dialog, [dialog] { dialog->reject(); });
    });
    typed->start();
    panel->OnBuddyCommand(ID_CHANGE_BUDDY_NAME);
    EXPECT_EQ(panel->m_tree->FindBuddyItem(amy)->text.substr(0, 7), "Teacher");

    // A restart: the settings are read again and the buddy enters anew under its announced name.
    Drop();
    // Only after Drop, because until then the engine's list still points at these records.
    records.clear();
    CSettings restarted{0, 0};
    restarted.Load();
    ASSERT_EQ(restarted.memoNickNames["02AA00000031"], "Teacher");
    BuddyRecord* again = nullptr;
    {
        // The new panel works on the fixture's settings, so the names read back from storage are
        // copied into them.
        settings.memoNickNames = restarted.memoNickNames;
        MakePanel();
        again = Online({.name = "Amy", .ip = "198.18.0.21"}, "02AA00000031");
        // Online puts the record straight into the list under its announced name, so the memo name
        // is applied by hand, before the view is switched and shows the row.
        ApplyMemoNamesAndGroups(*again, settings, 0, "Amy", 0);
        panel->SwitchViewStyle();
    }
    EXPECT_EQ(panel->m_tree->FindBuddyItem(again)->text.substr(0, 7), "Teacher");
}

TEST_F(BuddyPanelOnScreen, TheListSortsByAClickedColumnBothWays)
{
    // 0 selects the list instead of the tree and has to be set before SwitchViewStyle reads it.
    settings.MembersShowMode = 0;
    Online({.name = "Amy", .ip = "198.18.0.9"}, "02AA00000041");
    Online({.name = "Bob", .ip = "198.18.0.10"}, "02AA00000042");
    Online({.name = "Cat", .ip = "198.18.0.100"}, "02AA00000043");
    panel->setGeometry(60, 60, 720, 300);  // wide enough for all six columns
    panel->SwitchViewStyle();
    PumpFor(std::chrono::milliseconds(100));
    CUserListCtrl* list = panel->m_list;
    // Columns are found by field, since a field's column need not have the same number; a negative
    // result means that the field has no column.
    const int column = list->ColumnOfField(5);  // IP地址
    ASSERT_GE(column, 0);
    const auto order = [&] {
        std::string names;
        for (int row = 0; row < list->GetItemCount(); ++row)
            names += list->GetItemText(row, 0);
        return names;
    };
    QHeaderView* header = list->GetHeaderCtrl();
    // Ten pixels inside the column's left edge and halfway down the header.
    // sectionViewportPosition takes horizontal scrolling into account.
    const QPoint at =
        header->mapToGlobal(QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
    ClickAt(at);
    // Addresses are compared by number: 100, 10, 9 gives Cat, Bob, Amy. Compared as text, ".9"
    // would rank highest and the order would be Amy, Cat, Bob.
    EXPECT_EQ(order(), "CatBobAmy");  // the first click sorts descending
    // A second click within the double-click time would be a double click.
    PumpFor(std::chrono::milliseconds(QApplication::doubleClickInterval() + 100));
    ClickAt(at);
    EXPECT_EQ(order(), "AmyBobCat");
    PumpFor(std::chrono::milliseconds(200));
    Shoot("buddy_list_x11.png", panel->geometry());
}

}  // namespace
