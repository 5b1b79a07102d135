// The search popup's context menu: which commands it offers for the rows selected, the group list it
// shows greyed, and the memo name edited from it reaching the buddy's record and rows.
#include "controls/hyper_link.h"
#include "mainwnd/search_result_dlg.h"

#include "controls/menu_table.h"
#include "controls/user_list_ctrl.h"
#include "mainwnd/buddy_tree_fixture.h"
#include "controls/dialog_fields.h"
#include "mainwnd/memo_name_dlg.h"
#include "mainwnd/modal_answer.h"
#include "platform/text_encoding.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>

#include <cstring>

namespace {

// Each test starts with two online buddies, Amy and Amos, and a popup already searched for "am",
// so both are in the list and no row is selected. Only Amy gets an identity of her own here, which
// the memo name test later uses as its key.
class SearchPopupTest : public BuddyTreeFixture {
protected:
    void SetUp() override
    {
        BuddyTreeFixture::SetUp();
        settings.MembersShowMode = 1;
        amy = Online({.name = "Amy", .ip = "198.18.0.51"});
        std::strcpy(amy->identity, "00AA11BB22CC");
        std::strcpy(amy->announcedNickname, "Amy");
        Online({.name = "Amos", .ip = "198.18.0.52"});
        popup = std::make_unique<CSearchResultDlg>(nullptr);
        // The panel and the web bar flag are set before Search, which lists the buddies and brings
        // the bar into line with the flag.
        popup->m_pPanel = &panel;
        popup->m_bShowWebBar = 0;
        popup->Search("am", QRect(0, 0, 300, 22));
    }

    void SelectRowOf(const char* name)
    {
        // Matching rows are added to the selection instead of replacing it. A name that is not in
        // the list selects nothing and raises no failure.
        for (int row = 0; row < popup->m_list->GetItemCount(); ++row) {
            if (popup->m_list->GetItemText(row, 0) != name) continue;
            popup->m_list->selectionModel()->select(popup->m_list->model()->index(row, 0),
                                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    BuddyRecord* amy = nullptr;
    std::unique_ptr<CSearchResultDlg> popup;
};

TEST_F(SearchPopupTest, TheMenuOffersTheMemoNameForASelectedRowAndListsTheGroupsGreyed)
{
    ASSERT_EQ(popup->m_results.size(), 2u);
    std::unique_ptr<QMenu> menu = popup->MakeContextMenu();
    // With no row selected the memo name is greyed, while sending files is still offered.
    EXPECT_FALSE(FindMenuCommand(menu.get(), ID_SEARCH_MEMO_NAME)->isEnabled());
    EXPECT_TRUE(FindMenuCommand(menu.get(), ID_SEARCH_SEND_FILES)->isEnabled());
    QMenu* groups = FindMenuItemByText(menu.get(), "把好友移动到组...");
    ASSERT_NE(groups, nullptr);
    EXPECT_FALSE(groups->menuAction()->isEnabled());
    std::vector<std::string> names;
    for (QAction* item : groups->actions()) names.push_back(QStringToGbk(item->text()));
    EXPECT_EQ(names, (std::vector<std::string>{"我的好友", "自己", "黑名单", "同事"}));
    // A group's command is the first id plus its position: the fourth group has index 3, so it
    // carries first + 3.
    EXPECT_EQ(groups->actions().back()->data().toUInt(), ID_SEARCH_MOVE_TO_GROUP_FIRST + 3);

    SelectRowOf("Amy");
    // The menu is made anew, since its items are enabled according to the selection at the time it
    // is built.
    menu = popup->MakeContextMenu();
    EXPECT_TRUE(FindMenuCommand(menu.get(), ID_SEARCH_MEMO_NAME)->isEnabled());
}

// The web bar's forum link searches below the configured web service; without one it is greyed.
TEST_F(SearchPopupTest, TheForumLinkFollowsTheServiceAddress)
{
    popup->m_bShowWebBar = 1;
    settings.WebServiceUrl.clear();
    // Searching again makes the popup take up the changed flag and address.
    popup->Search("am", QRect(0, 0, 300, 22));
    EXPECT_FALSE(popup->m_forumLink->isHidden());
    EXPECT_FALSE(popup->m_forumLink->isEnabled());
    settings.WebServiceUrl = "http://svc.test";
    popup->Search("am", QRect(0, 0, 300, 22));
    EXPECT_TRUE(popup->m_forumLink->isEnabled());
    EXPECT_EQ(popup->m_forumLink->GetURL(), "http://svc.test/search.php");
}

TEST_F(SearchPopupTest, AMemoNameGivenFromThePopupIsStoredAndShownInTheTree)
{
    SelectRowOf("Amy");
    // The answer is set up before the command because the memo dialog is modal: OnCommand returns
    // only after this step has ended it.
    WhenDialogShows<CMemoNameDlg>([](CMemoNameDlg& dialog) {
        SetEditText(dialog.m_memoNameEdit, "王老师");
        dialog.OnOK();
    });
    popup->OnCommand(ID_SEARCH_MEMO_NAME);
    // The memo name is stored under the buddy's identity, not under the name shown.
    EXPECT_EQ(settings.memoNickNames["00AA11BB22CC"], "王老师");
    EXPECT_EQ(std::string(amy->displayName), "王老师");
    // Three GBK characters of two bytes each make 6 bytes; only that start of the row text is
    // compared.
    EXPECT_EQ(RowOf(amy)->text.substr(0, 6), "王老师");
}

}  // namespace
