/*
 * Runs the user picking dialog in its real modal loop and checks how ticks and row order pass
 * between its list control and its m_rows. A test fills m_rows, then RunWith opens the dialog and
 * performs the clicks from inside the loop, ending with OK or Cancel. Ticks live in the list while
 * the dialog is open and reach m_rows on OK or on a column sort. The sort direction is a static
 * member shared by all dialogs, so tests that depend on it set it first.
 */
#include "mainwnd/select_users_dlg.h"

#include "common/ip_address_text.h"
#include "common/string_helpers.h"
#include "controls/skinned_header.h"
#include "controls/user_list_ctrl.h"
#include "app/head_image_lists.h"
#include "app/messenger_app.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>

#include <arpa/inet.h>
#include <functional>
#include <string>
#include <vector>

namespace {

// Builds one row with a host name derived from the name, so "Bob" gets "pc-Bob". ParseIpAddress
// yields host byte order and the row holds network order, hence the htonl; without it the address
// column and the octet order of the sort would come out reversed.
BuddyPickRow Row(const char* name, const char* address, BOOL ticked = FALSE)
{
    BuddyPickRow row;
    CopyStringN(row.name, name, sizeof row.name);
    CopyStringN(row.host, (std::string("pc-") + name).c_str(), sizeof row.host);
    CopyStringN(row.ownGroup, "我的好友", sizeof row.ownGroup);
    row.address = htonl(ParseIpAddress(address));
    row.ticked = ticked;
    return row;
}

// Runs the dialog with the steps done inside its modal loop; the last step ends it.
int RunWith(CSelectUsersDlg& dialog, std::function<void()> steps)
{
    // A zero timer fires only once an event loop runs, which here is the one inside DoModal. The
    // steps must close the dialog themselves, or DoModal does not return.
    QTimer::singleShot(0, &dialog, std::move(steps));
    return dialog.DoModal();
}

// Reads what the list control shows, whereas RowNames reads the rows the dialog holds; comparing
// the two proves a sort moved both.
std::vector<std::string> ListColumn(const CSelectUsersDlg& dialog, int column)
{
    std::vector<std::string> texts;
    for (int row = 0; row < dialog.m_list->GetItemCount(); ++row)
        texts.push_back(dialog.m_list->GetItemText(row, column));
    return texts;
}

std::vector<std::string> RowNames(const CSelectUsersDlg& dialog)
{
    std::vector<std::string> names;
    for (const BuddyPickRow& row : dialog.m_rows)
        names.push_back(row.name);
    return names;
}

// Message boxes are recorded and answered with OK at once, so none waits for a user inside the
// modal loop.
class SelectUsersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetPromptScript([this](const PromptRecord& box) {
            prompts.push_back(box);
            return IDOK;
        });
    }
    // The script captures this fixture, so it is taken out before the fixture is destroyed.
    void TearDown() override { SetPromptScript({}); }

    std::vector<PromptRecord> prompts;
};

TEST_F(SelectUsersTest, ShowsTheRowsWithTheirTicks)
{
    CMessengerApp app;
    // The head images are filled before the dialog opens, so that the rows' icon numbers have
    // images to refer to.
    BuildHeadImageLists(app.HeadImages().Large(), app.HeadImages().Small());
    CSelectUsersDlg dialog;
    dialog.m_rows = {Row("张三", "192.168.1.20", TRUE), Row("Bob", "10.0.0.7")};
    dialog.m_rows[0].icon = 5;
    dialog.m_rows[1].icon = 1000;  // beyond the head icons: the first one
    RunWith(dialog, [&] {
        EXPECT_EQ(dialog.windowTitle(), GbkToQString("请选择用户"));
        EXPECT_EQ(dialog.m_list->objectName(), "1081");
        EXPECT_EQ(dialog.m_list->columnCount(), 6);
        EXPECT_EQ(ListColumn(dialog, 0), (std::vector<std::string>{"张三", "Bob"}));
        EXPECT_EQ(ListColumn(dialog, 1), (std::vector<std::string>{"pc-张三", "pc-Bob"}));
        EXPECT_EQ(ListColumn(dialog, 4), (std::vector<std::string>{"我的好友", "我的好友"}));
        EXPECT_EQ(ListColumn(dialog, 5), (std::vector<std::string>{"192.168.1.20", "10.0.0.7"}));
        EXPECT_TRUE(dialog.m_list->GetCheck(0));
        EXPECT_FALSE(dialog.m_list->GetCheck(1));
        EXPECT_EQ(dialog.m_list->GetRowImage(0), 5);
        // Icon 5 is kept as it is, but 1000 falls back to image 1, not 0.
        EXPECT_EQ(dialog.m_list->GetRowImage(1), 1);
        EXPECT_EQ(dialog.m_list->iconSize(), QSize(16, 16));
        dialog.m_cancelButton->click();
    });
}

TEST_F(SelectUsersTest, OkNeedsATick)
{
    CSelectUsersDlg dialog;
    dialog.m_rows = {Row("Ann", "198.18.0.1"), Row("Bob", "198.18.0.2")};
    bool stayedOpen = false;
    const int result = RunWith(dialog, [&] {
        dialog.m_okButton->click();
        // Noted inside the loop, right after the first OK: by the time RunWith returns the dialog
        // has closed either way.
        stayedOpen = dialog.isVisible();
        dialog.m_list->SetCheck(1, TRUE);
        dialog.m_okButton->click();
    });
    EXPECT_TRUE(stayedOpen);
    // Just one prompt for two clicks on OK: the second found Bob ticked and closed the dialog
    // without asking.
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].text, "您还没有选择要分组用户呢。");
    EXPECT_EQ(prompts[0].caption, "提示");
    EXPECT_EQ(prompts[0].type, MB_ICONINFORMATION);
    EXPECT_EQ(result, IDOK);
    EXPECT_FALSE(dialog.m_rows[0].ticked);
    EXPECT_TRUE(dialog.m_rows[1].ticked);
}

// The sort copies Ann's tick into m_rows. Both ticks are then cleared in the list only, and Cancel
// does not copy them back, so m_rows still has Ann ticked and Bob not.
TEST_F(SelectUsersTest, CancelKeepsTheTicksOfTheLastSort)
{
    // A click flips the direction before sorting: FALSE becomes TRUE, ascending, and Ann stays in
    // row 0, where the checks below expect her.
    CSelectUsersDlg::s_bSortAscending = FALSE;  // the sort keeps Ann first
    CSelectUsersDlg dialog;
    dialog.m_rows = {Row("Ann", "198.18.0.1"), Row("Bob", "198.18.0.2")};
    const int result = RunWith(dialog, [&] {
        dialog.m_list->SetCheck(0, TRUE);
        dialog.OnColumnClick(0);
        dialog.m_list->SetCheck(0, FALSE);
        dialog.m_list->SetCheck(1, FALSE);
        dialog.m_cancelButton->click();
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(dialog.m_rows[0].ticked);
    EXPECT_FALSE(dialog.m_rows[1].ticked);
}

TEST_F(SelectUsersTest, ColumnClicksSortAndFlipTheDirection)
{
    CSelectUsersDlg::s_bSortAscending = FALSE;  // the next click sorts ascending
    CSelectUsersDlg dialog;
    dialog.m_rows = {Row("张三", "192.168.1.20"), Row("Zoe", "192.168.2.10"), Row("Ann", "192.168.1.30")};
    std::vector<std::vector<std::string>> orders;
    std::vector<std::string> tickedNames;
    RunWith(dialog, [&] {
        dialog.m_list->SetCheck(1, TRUE);  // Zoe
        for (const int column : {0, 5, 5}) {
            // The header's own signal is raised instead of calling OnColumnClick, so the
            // connection between the two is tested as well.
            emit dialog.m_list->GetHeaderCtrl()->sectionClicked(column);
            orders.push_back(ListColumn(dialog, 0));
        }
        // Zoe was ticked in row 1 and ends in row 0; the tick has to follow her through all three
        // sorts.
        for (int row = 0; row < dialog.m_list->GetItemCount(); ++row)
            if (dialog.m_list->GetCheck(row)) tickedNames.push_back(dialog.m_list->GetItemText(row, 0));
        dialog.m_cancelButton->click();
    });
    using Names = std::vector<std::string>;
    ASSERT_EQ(orders.size(), 3u);
    EXPECT_EQ(orders[0], (Names{"Ann", "Zoe", "张三"}));  // GBK bytes compare unsigned
    // Another column after an odd number of clicks sorts descending; addresses go by the fourth
    // octet first, so .2.10 comes before .1.20 in ascending order.
    EXPECT_EQ(orders[1], (Names{"Ann", "张三", "Zoe"}));
    // The third click is ascending again. The last octets are 10, 20 and 30, which gives Zoe, 张三,
    // Ann.
    EXPECT_EQ(orders[2], (Names{"Zoe", "张三", "Ann"}));
    EXPECT_EQ(tickedNames, Names{"Zoe"});
    EXPECT_EQ(RowNames(dialog), orders[2]);
}

// With a single row a column click has nothing to reorder, and the tick must survive it. The
// shared direction is left unset because it cannot change the result.
TEST_F(SelectUsersTest, OneRowStaysAsItIs)
{
    CSelectUsersDlg dialog;
    dialog.m_rows = {Row("Ann", "198.18.0.1", TRUE)};
    RunWith(dialog, [&] {
        dialog.OnColumnClick(3);
        EXPECT_EQ(ListColumn(dialog, 0), std::vector<std::string>{"Ann"});
        EXPECT_TRUE(dialog.m_list->GetCheck(0));
        dialog.m_cancelButton->click();
    });
}

}  // namespace
