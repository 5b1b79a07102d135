// The settings dialog opened as a user opens it, from the buddy menu's "个人及系统设置" on the X
// server: a changed port reaches the store with OK and stays out of it with Cancel. The dialog's
// picture is kept beside the test program (settings_dialog_x11.png).
#include "app/head_image_lists.h"
#include "app/messenger_app.h"
#include "common/buddy_groups.h"
#include "common/settings.h"
#include "controls/dialog_fields.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/buddy_record_maker.h"
#include "mainwnd/buddy_tree_ctrl.h"
#include "net/buddy_list.h"
#include "net/msg_engine.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"
#include "settingsui/network_page_rules.h"
#include "settingsui/settings_dlg.h"
#include "settingsui/settings_page.h"
#include "support/panel_in_shell.h"
#include "support/panel_over_test_engine.h"
#include "support/pump_events.h"
#include "support/x11_input.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTreeWidget>
#include <QWindow>

#include <cstring>
#include <memory>

namespace {

// ClickAt works in screen coordinates, so the middle of the widget is mapped from the widget's own
// coordinates to global ones.
QPoint Centre(const QWidget* widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

// Each test gets a panel over a test engine with one buddy, Amy, and settings forced to known
// values. Clicks and keys go through the X server, so results arrive later and the tests pump
// events until they show instead of checking at once.
class SettingsDialogOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The offscreen platform has no X server to take the clicks, the typed keys or the screen
        // picture, so the fixture refuses to start there.
        ASSERT_NE(QGuiApplication::platformName(), "offscreen");
        BuildHeadImageLists(app.HeadImages().Large(), app.HeadImages().Small());
        settings.Load();
        // Load() may bring in values stored earlier. The fields set from here on replace them, so
        // a port of 3000 is a real change from 2425 in every run.
        settings.TovikPortNo = 2425;
        settings.MembersShowMode = 1;
        settings.MyFriendsAutoGroup = 0;
        settings.OtherOpacity = 0;
        panel = ShowPanelWithViews(settings, std::make_unique<PanelInShell>(app));
        ASSERT_NE(panel, nullptr);
        amy = std::make_unique<BuddyRecord>(MakeBuddy({.name = "Amy", .ip = "198.18.0.21"}));
        // The memo maps of the settings are keyed by this identity, which is how the memo test
        // ties its entries to Amy.
        std::strcpy(amy->identity, "02AA00000021");
        // The host list is handed a bare pointer; the record stays owned by the fixture and has to
        // outlive its entry there.
        panel->engine.Hosts().Add(amy.get());
        panel->SwitchViewStyle();
        PumpFor(std::chrono::milliseconds(100));
    }
    void TearDown() override
    {
        // Amy is taken out while the engine is still there, since the engine is reached through
        // the panel. The panel goes next, before the fixture's members are destroyed and the
        // record with them.
        panel->engine.Hosts().Remove(amy.get());
        panel.reset();
    }

    // Right-clicks the buddy and chooses "个人及系统设置"; the dialog once it is on screen.
    CSettingsDlg* OpenByMenu()
    {
        // The choice is set up before the right click that opens the menu, so it is already
        // waiting when the menu appears.
        WhenMenuShows([](QMenu& menu) {
            for (QAction* action : menu.actions()) {
                // The menu's text is turned into GBK bytes to be compared with the literal. Other
                // entries are passed over, and the first match is clicked and ends the search.
                if (QStringToGbk(action->text()) != "个人及系统设置") continue;
                ClickAt(menu.mapToGlobal(menu.actionGeometry(action).center()));
                return;
            }
        });
        // The rectangle is asked for the label alone. The click lands 4 pixels inside its left
        // edge at half height, so a short name is still hit, and button 3 is the right button in
        // X.
        QRect label;
        panel->m_tree->GetItemRect(panel->m_tree->FindBuddyItem(amy.get()), &label, TRUE);
        ClickAt(panel->m_tree->viewport()->mapToGlobal(QPoint(label.left() + 4, label.center().y())), 3);
        // The pointer alone is not enough: the native window must exist and be exposed before
        // clicks can land on it. The result of the wait is not looked at here, so callers check
        // the returned pointer for null.
        PumpUntil([&] { return panel->m_pSettingsDlg != nullptr && panel->m_pSettingsDlg->windowHandle() != nullptr &&
                               panel->m_pSettingsDlg->windowHandle()->isExposed(); });
        return panel->m_pSettingsDlg;
    }
    // Clicks the tree's item of the page, then types the port into its field.
    void TypePort(CSettingsDlg* dialog, const char* port)
    {
        auto* tree = static_cast<QTreeWidget*>(DialogControl(dialog, 1253));
        const QList<QTreeWidgetItem*> found = tree->findItems(GbkToQString("网络设置"), Qt::MatchExactly);
        // The ASSERT_ macros leave the function with a plain return, which is why this helper
        // returns void and takes the dialog as a parameter.
        ASSERT_EQ(found.size(), 1);
        ClickAt(tree->viewport()->mapToGlobal(tree->visualItemRect(found.front()).center()));
        // The port field belongs to the network page, so it is looked up on that page and not on
        // the dialog itself.
        QLineEdit* edit = static_cast<QLineEdit*>(DialogControl(dialog->Page(CSettingsDlg::kNetwork), 1219));
        ASSERT_TRUE(edit->isVisible());
        ClickAt(Centre(edit));
        // Selecting everything first makes the typed digits replace the old port; without it 3000
        // would be added to the 2425 already there.
        Xdotool({"key", "ctrl+a", "type", port});
        // The keys travel through the X server, so the field is watched until it holds exactly the
        // typed text before anything clicks OK or Cancel.
        ASSERT_TRUE(PumpUntil([&] { return edit->text() == port; }));
    }

    // The app and the settings are declared ahead of the panel that is built on them, so they are
    // destroyed after it.
    CMessengerApp app;
    CSettings settings{0, 0};
    std::unique_ptr<PanelOverTestEngine> panel;
    std::unique_ptr<BuddyRecord> amy;
};

// The dialog's picture, with something besides the background: the labels of the tree and the page.
void Shoot(const QWidget* dialog, const QString& file)
{
    PumpFor(std::chrono::milliseconds(300));  // drawn before the picture is taken
    // Window 0 stands for the whole screen, and the dialog's frame rectangle is cut out of it. The
    // picture therefore shows what the X server really displays, title bar included where there is
    // one.
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(dialog->frameGeometry());
    shot.save(file);
    // A pixel counts as dark when its grey value is below 80; the comparison adds 0 or 1 to the
    // sum.
    int dark = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            dark += qGray(shot.pixel(x, y)) < 80;
    // The file is saved before this check and the check does not stop the test, so a blank picture
    // can still be looked at afterwards.
    EXPECT_GT(dark, 500) << file.toStdString();
}

TEST_F(SettingsDialogOnScreen, EveryPageShowsWhenItsNameIsClicked)
{
    CSettingsDlg* dialog = OpenByMenu();
    ASSERT_NE(dialog, nullptr);
    auto* tree = static_cast<QTreeWidget*>(DialogControl(dialog, 1253));
    for (int row = 0; row < tree->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = tree->topLevelItem(row);
        ClickAt(tree->viewport()->mapToGlobal(tree->visualItemRect(item).center()));
        // The page number comes from the item's user data and not from its row, so the order of
        // the tree need not match the numbering of the pages.
        const int index = item->data(0, Qt::UserRole).toInt();
        EXPECT_TRUE(dialog->Page(index)->isVisible());
        EXPECT_TRUE(dialog->IsVisited(index));
        Shoot(dialog, QStringLiteral("settings_page_%1_x11.png").arg(dialog->Page(index)->objectName()));
    }
    ClickAt(Centre(DialogControl(dialog, IDCANCEL)));
    // The panel's pointer falling back to null is the sign that the dialog has closed.
    EXPECT_TRUE(PumpUntil([&] { return panel->m_pSettingsDlg == nullptr; }));
}

TEST_F(SettingsDialogOnScreen, APortChangedThroughTheMenuIsStoredWithOkAndNotWithCancel)
{
    CSettingsDlg* dialog = OpenByMenu();
    ASSERT_NE(dialog, nullptr);
    TypePort(dialog, "3000");
    Shoot(dialog, QStringLiteral("settings_dialog_x11.png"));
    std::vector<std::string> said;
    // The script answers the message boxes with OK and keeps their texts. It has to stand before
    // the OK click, because the notice about the port comes up while that click is handled.
    SetPromptScript([&said](const PromptRecord& box) {
        said.push_back(box.text);
        return IDOK;
    });
    ClickAt(Centre(DialogControl(dialog, IDOK)));
    ASSERT_TRUE(PumpUntil([&] { return panel->m_pSettingsDlg == nullptr; }));
    SetPromptScript({});
    // Comparing the whole list checks two things at once: the notice names port 3000, and no
    // second box appeared.
    EXPECT_EQ(said, std::vector<std::string>{PortChangeNotice(3000)});
    EXPECT_EQ(settings.TovikPortNo, 3000);
    // A second settings object reads the store afresh, which shows that the port was saved and not
    // merely changed in memory.
    CSettings stored(0, 0);
    stored.Load();
    EXPECT_EQ(stored.TovikPortNo, 3000);

    // A fresh dialog; a port typed and cancelled stays out of the settings and the store.
    dialog = OpenByMenu();
    ASSERT_NE(dialog, nullptr);
    TypePort(dialog, "4000");
    ClickAt(Centre(DialogControl(dialog, IDCANCEL)));
    ASSERT_TRUE(PumpUntil([&] { return panel->m_pSettingsDlg == nullptr; }));
    EXPECT_EQ(settings.TovikPortNo, 3000);
    // Loading again replaces what this object holds, so a 4000 that had slipped into the store
    // would show here.
    stored.Load();
    EXPECT_EQ(stored.TovikPortNo, 3000);
}

TEST_F(SettingsDialogOnScreen, MemoEntriesDeletedOnTheMemoPageLetGoOfTheBuddyInTheTreeAfterOk)
{
    AppendBuddyGroup(settings, MakeBuddyGroupRecord("同事"));
    settings.memoGroupNames[amy->identity] = "同事";
    settings.memoNickNames[amy->identity] = "王老师";
    settings.memoAddresses[amy->identity] = "198.18.0.21";
    // This is the name Amy is expected to fall back to once her memo nickname is gone.
    std::strcpy(amy->announcedNickname, "Amy");
    panel->ShowMemoDataAnew();
    PumpFor(std::chrono::milliseconds(100));
    // The memo data must be in effect before the deletion, otherwise the checks at the end would
    // hold without anything having been let go.
    ASSERT_STREQ(amy->displayName, "王老师");
    ASSERT_NE(panel->m_tree->FindGroupNode("同事"), nullptr);
    SetPromptScript([](const PromptRecord&) { return IDYES; });  // "您是否真的要删除这条记录?"

    CSettingsDlg* dialog = OpenByMenu();
    ASSERT_NE(dialog, nullptr);
    auto* tree = static_cast<QTreeWidget*>(DialogControl(dialog, 1253));
    const QList<QTreeWidgetItem*> found = tree->findItems(GbkToQString("自定义信息设置"), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    ClickAt(tree->viewport()->mapToGlobal(tree->visualItemRect(found.front()).center()));
    QWidget* page = dialog->Page(CSettingsDlg::kMemoInfo);
    ASSERT_TRUE(PumpUntil([&] { return page->isVisible(); }));
    Shoot(dialog, QStringLiteral("settings_memo_page_x11.png"));
    // The pairs are a table and the button that deletes from it. The row is clicked first so that
    // the button has a selection to work on, and the yes answer set above confirms the question.
    for (const auto& [list, button] : {std::pair{1216, 1005}, std::pair{1217, 1007}}) {
        auto* table = static_cast<QTableWidget*>(DialogControl(page, list));
        ASSERT_EQ(table->rowCount(), 1) << list;
        ClickAt(table->viewport()->mapToGlobal(table->visualItemRect(table->item(0, 0)).center()));
        ClickAt(Centre(DialogControl(page, button)));
        EXPECT_TRUE(PumpUntil([&] { return table->rowCount() == 0; })) << list;
    }
    ClickAt(Centre(DialogControl(dialog, IDOK)));
    ASSERT_TRUE(PumpUntil([&] { return panel->m_pSettingsDlg == nullptr; }));
    SetPromptScript({});
    EXPECT_TRUE(settings.memoGroupNames.empty());
    EXPECT_TRUE(settings.memoNickNames.empty());
    EXPECT_STREQ(amy->displayName, "Amy");
    EXPECT_STREQ(amy->localGroup, "我的好友");
    // The tree's rows are flat: Amy's group is the last header above her row.
    HTREEITEM header = nullptr;
    const HTREEITEM amyRow = panel->m_tree->FindBuddyItem(amy.get());
    // The walk goes from the top down to Amy's row and remembers the latest row whose item data is
    // 0, which marks a group header.
    for (HTREEITEM item = panel->m_tree->GetRootItem(); item != nullptr && item != amyRow;
         item = panel->m_tree->GetNextItem(item))
        if (panel->m_tree->GetItemData(item) == 0) header = item;
    // Without this check a missing row would let the walk run to the end, and the last header in
    // the tree would be taken for hers.
    ASSERT_NE(amyRow, nullptr);
    EXPECT_EQ(header, panel->m_tree->FindGroupNode("我的好友"));
}

}  // namespace
