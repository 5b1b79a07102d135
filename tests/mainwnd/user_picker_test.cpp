// The user picker a plug-in opens: the rows offered from the host list, the ticks, the order of the
// columns, the two refusals of OK and the picked addresses.
#include "app/head_image_lists.h"
#include "common/ip_address_text.h"
#include "common/string_helpers.h"
#include "controls/gradient_button.h"
#include "controls/skinned_header.h"
#include "controls/user_list_ctrl.h"
#include "mainwnd/plugin_user_pick.h"
#include "mainwnd/shell_services.h"
#include "mainwnd/user_pick_rules.h"
#include "mainwnd/user_picker_dlg.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"
#include "tray_main_dlg_fixture.h"

#include <QApplication>
#include <QTimer>

#include <arpa/inet.h>
#include <functional>
#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

// Makes a row as the picker takes it. inet_addr yields the address in network order, the form that
// the sort test below depends on.
BuddyPickRow Row(const char* name, const char* address, BOOL ticked = FALSE)
{
    BuddyPickRow row;
    CopyStringN(row.name, name, sizeof row.name);
    row.address = inet_addr(address);
    row.ticked = ticked;
    return row;
}

// Reads the cells from top to bottom as the list now stands, so calling it after a header click
// shows the new order.
Texts ListColumn(const CUserPickerDlg& dialog, int column)
{
    Texts texts;
    for (int row = 0; row < dialog.m_list->GetItemCount(); ++row)
        texts.push_back(dialog.m_list->GetItemText(row, column));
    return texts;
}

Texts TickedNames(const CUserPickerDlg& dialog)
{
    Texts names;
    for (int row = 0; row < dialog.m_list->GetItemCount(); ++row)
        if (dialog.m_list->GetCheck(row)) names.push_back(dialog.m_list->GetItemText(row, 0));
    return names;
}

// Runs the steps inside the picker's modal loop once it shows; the last step ends it.
void WhenPickerShows(std::function<void(CUserPickerDlg&)> steps)
{
    // Must be called before the blocking call that opens the picker: the timer only fires once
    // that call runs its event loop. The picker is created inside the call, so it has to be found
    // as the active modal widget. A failed ASSERT leaves only this lambda, not the test.
    QTimer::singleShot(0, [steps = std::move(steps)] {
        auto* picker = dynamic_cast<CUserPickerDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        steps(*picker);
    });
}

class UserPickerTest : public ::testing::Test {
protected:
    UserPickerTest()
    {
        // Answers each message box with IDOK and records it, so a refusal can be checked without
        // anyone clicking the box away.
        SetPromptScript([this](const PromptRecord& box) {
            prompts.push_back(box);
            return IDOK;
        });
    }
    // The script holds a pointer to this fixture and writes to prompts, so it is taken out before
    // either is gone.
    ~UserPickerTest() override { SetPromptScript({}); }

    // Queues the steps first, because DoModal blocks until the dialog ends. The steps therefore
    // have to finish with a click that closes it, or the call does not return. With the dialog as
    // context, the timer is dropped if the dialog dies first.
    int Run(CUserPickerDlg& dialog, std::function<void()> steps)
    {
        QTimer::singleShot(0, &dialog, std::move(steps));
        return dialog.DoModal();
    }

    std::vector<PromptRecord> prompts;
};

TEST_F(UserPickerTest, OkNeedsTheRequiredNumberOfTicks)
{
    CUserPickerDlg dialog;
    dialog.m_required = 2;
    dialog.m_rows = {Row("a", "198.18.0.1", TRUE), Row("b", "198.18.0.2", TRUE), Row("c", "198.18.0.3", TRUE)};
    bool stayedOpen = false;
    // Three ticks against two required: the first OK only prompts and leaves the dialog open.
    // Unticking row 1, "b", brings the count to two, so the second OK closes it with the addresses
    // of "a" and "c".
    const int result = Run(dialog, [&] {
        dialog.m_okButton->click();
        stayedOpen = dialog.isVisible();
        dialog.m_list->SetCheck(1, FALSE);
        dialog.m_okButton->click();
    });
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].text, "您必须得选择 2 个用户,您目前选择了 3 个用户。");
    EXPECT_EQ(prompts[0].caption, "提示");
    EXPECT_EQ(prompts[0].type, MB_ICONINFORMATION);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.m_result, "198.18.0.1|198.18.0.3");
}

TEST_F(UserPickerTest, NothingTickedIsRefusedWhateverTheCountAndTheButtonsTick)
{
    CUserPickerDlg dialog;
    dialog.m_required = 1;
    dialog.m_rows = {Row("a", "198.18.0.1", TRUE), Row("b", "198.18.0.2")};
    Texts afterAll, afterNone;
    const int result = Run(dialog, [&] {
        dialog.m_tickAllButton->click();
        afterAll = TickedNames(dialog);
        dialog.m_tickNoneButton->click();
        afterNone = TickedNames(dialog);
        // With no ticks the refusal has its own text, not the one that quotes the counts. The
        // dialog is still open after it, so Cancel is needed to end the loop.
        dialog.m_okButton->click();
        dialog.m_cancelButton->click();
    });
    EXPECT_EQ(afterAll, (Texts{"a", "b"}));
    EXPECT_TRUE(afterNone.empty());
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].text, "您还没有选择用户呢。");
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(dialog.m_result, "");
}

// Addresses are kept in network order and compared as that number: the fourth octet weighs most.
TEST_F(UserPickerTest, ColumnsSortWithTheSharedDirectionAndTicksFollowTheirRows)
{
    // The direction is static and outlives a dialog, so an earlier test could have left it the
    // other way round.
    CUserPickerDlg::s_sortDirection = 0;  // the next click sorts ascending
    CUserPickerDlg dialog;
    dialog.m_rows = {Row("x", "10.0.0.2"), Row("y", "10.0.1.1"), Row("z", "10.0.0.9")};
    std::vector<Texts> orders;
    Texts ticked;
    Run(dialog, [&] {
        dialog.m_list->SetCheck(0, TRUE);  // x
        // Column 5 is the address, column 0 the name. Each click turns the direction, so the
        // second one sorts by name downwards (z, y, x) and leaves the direction at 0 again. Both
        // orders are read from column 5, as the addresses identify the rows. The tick set on row 0
        // must still belong to "x" after it has moved to the end.
        for (const int column : {5, 0}) {
            emit dialog.m_list->GetHeaderCtrl()->sectionClicked(column);
            orders.push_back(ListColumn(dialog, 5));
        }
        ticked = TickedNames(dialog);
        dialog.m_cancelButton->click();
    });
    ASSERT_EQ(orders.size(), 2u);
    EXPECT_EQ(orders[0], (Texts{"10.0.1.1", "10.0.0.2", "10.0.0.9"}));
    EXPECT_EQ(orders[1], (Texts{"10.0.0.9", "10.0.1.1", "10.0.0.2"}));  // then descending, by name
    EXPECT_EQ(ticked, Texts{"x"});
    EXPECT_EQ(CUserPickerDlg::s_sortDirection, 0);
}

TEST_F(UserPickerTest, LooksAsTheCallerAsksAndLaysOutItsButtons)
{
    CMessengerApp app;
    BuildHeadImageLists(app.HeadImages().Large(), app.HeadImages().Small());
    CUserPickerDlg dialog;
    // An empty title gives the default caption checked below.
    dialog.m_title = "";
    dialog.m_rows = {Row("a", "198.18.0.1"), Row("b", "198.18.0.2")};
    dialog.m_rows[0].icon = 7;
    dialog.m_rows[1].icon = 100000;  // beyond the head icons
    Run(dialog, [&] {
        EXPECT_EQ(dialog.windowTitle(), GbkToQString("请选择用户"));
        EXPECT_EQ(dialog.m_list->objectName(), "1043");
        EXPECT_EQ(dialog.m_list->columnCount(), 6);
        EXPECT_EQ(dialog.m_list->GetRowImage(0), 7);
        // An index past the end of the head icons falls back to image 1.
        EXPECT_EQ(dialog.m_list->GetRowImage(1), 1);
        dialog.resize(500, 300);
        dialog.LayoutControls();
        // The list gives up the lowest 25 pixels to the buttons. Their centres lie at 100, 200,
        // 300 and 400, the fifths of the width of 500; half a button less gives 75, 175, 275 and
        // 375.
        EXPECT_EQ(dialog.m_list->geometry(), QRect(0, 0, 500, 275));
        EXPECT_EQ(dialog.m_tickAllButton->geometry(), QRect(75, 278, 50, 20));
        EXPECT_EQ(dialog.m_tickNoneButton->geometry(), QRect(175, 278, 50, 20));
        EXPECT_EQ(dialog.m_okButton->geometry(), QRect(275, 278, 50, 20));
        EXPECT_EQ(dialog.m_cancelButton->geometry(), QRect(375, 278, 50, 20));
        EXPECT_EQ(dialog.m_tickNoneButton->text(), GbkToQString("全不选"));
        dialog.m_cancelButton->click();
    });
}

TEST(UserPickerRules, PresetTicksAllOrTheListedAddresses)
{
    CBuddyList buddies;
    buddies.EnableIndex(kNameIndex);
    BuddyRecord a = MakeBuddy({.name = "a", .host = "ha", .user = "ua", .ip = "198.18.0.1"});
    BuddyRecord b = MakeBuddy({.name = "b", .host = "hb", .user = "ub", .ip = "198.18.0.2"});
    b.headIcon = 6;
    ASSERT_TRUE(buddies.Add(&a));
    ASSERT_TRUE(buddies.Add(&b));
    // Blanks around an entry and the case of "all" do not matter, but the whole entry has to
    // match: "allx" ticks nobody, and "198.18.0" ticks neither address although both begin with
    // it. An address that no buddy has is passed over without spoiling the rest of the list.
    const struct {
        const char* preset;
        std::vector<BOOL> ticks;
    } cases[] = {
        {" ALL ", {TRUE, TRUE}},
        {"", {FALSE, FALSE}},
        {"198.18.0.2", {FALSE, TRUE}},
        {"198.18.0.9| 198.18.0.1 ", {TRUE, FALSE}},
        {"198.18.0", {FALSE, FALSE}},
        {"allx", {FALSE, FALSE}},
    };
    for (const auto& c : cases) {
        const auto rows = PluginPickRows(buddies, c.preset, "", false);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ((std::vector<BOOL>{rows[0].ticked, rows[1].ticked}), c.ticks) << c.preset;
    }
    const auto rows = PluginPickRows(buddies, "", "", false);
    // The row's icon is the head icon plus one: 6 becomes 7 for "b".
    EXPECT_EQ(rows[0].icon, 1);
    EXPECT_EQ(rows[1].icon, 7);
    int count = -1;
    EXPECT_EQ(TickedAddresses(PluginPickRows(buddies, "all", "", false), &count), "198.18.0.1|198.18.0.2");
    EXPECT_EQ(count, 2);
    // The list was given pointers to a and b, which are destroyed before it because they are
    // declared later, so they are taken out first.
    buddies.Remove(&a);
    buddies.Remove(&b);
}

TEST(UserPickerForPlugins, NoMainWindowNoPicker)
{
    // The old text shows that the result is emptied even when no picker can open.
    std::string result = "old";
    EXPECT_EQ(SelectUsersForPlugin(NoShell(), "t", "all", "", 0, false, &result), S_FALSE);
    EXPECT_EQ(result, "");
}

// The way a plug-in's request reaches the user: the known users offered, filtered and preset, and
// what the user picks coming back.
class PluginUserPickTest : public TrayMainDlgTest {};

TEST_F(PluginUserPickTest, OffersTheKnownUsersAndGivesBackThePick)
{
    BuddyRecord* ann = OnlineBuddy("ann", "id-ann");
    BuddyRecord* bob = OnlineBuddy("bob", "id-bob");
    BuddyRecord* cat = OnlineBuddy("cat", "id-cat");
    ann->address = inet_addr("198.18.0.11");
    bob->address = inet_addr("198.18.0.12");
    cat->address = inet_addr("198.18.0.13");
    bob->extensionLevel = 0;  // a plain IPMSG client
    std::strcpy(cat->localGroup, "同事");

    Texts offered, ticked;
    std::string caption;
    WhenPickerShows([&](CUserPickerDlg& picker) {
        caption = QStringToGbk(picker.windowTitle());
        offered = ListColumn(picker, 0);
        ticked = TickedNames(picker);
        picker.m_okButton->click();
    });
    std::string result;
    // The flag set to true keeps out the plain IPMSG client, so "All" ticks just the two users
    // offered and bob's address is not in the result.
    EXPECT_EQ(SelectUsersForPlugin(window->Shell(), "选对手", "All", "", 0, true, &result), S_OK);
    EXPECT_EQ(caption, "选对手");
    EXPECT_EQ(offered, (Texts{"ann", "cat"}));
    EXPECT_EQ(ticked, (Texts{"ann", "cat"}));
    EXPECT_EQ(result, "198.18.0.11|198.18.0.13");

    WhenPickerShows([&](CUserPickerDlg& picker) {
        offered = ListColumn(picker, 0);
        ticked = TickedNames(picker);
        picker.m_cancelButton->click();
    });
    result = "old";
    // Here the group does the filtering: only cat is in it. Cat is ticked by the preset, yet
    // Cancel gives S_FALSE and an empty result, not the preset and not the old text.
    EXPECT_EQ(SelectUsersForPlugin(window->Shell(), "", "198.18.0.13", "同事", 1, false, &result), S_FALSE);
    EXPECT_EQ(offered, Texts{"cat"});
    EXPECT_EQ(ticked, Texts{"cat"});
    EXPECT_EQ(result, "");
}

}  // namespace
