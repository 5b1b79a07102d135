// Where the program opens the multi-person window: the multi-send command and menu item, "发送消息"
// and "发送文件" for several buddies, files dropped on a group header, and the recent-contact key with
// nobody online. One window serves
// every opening; each opening refills its recipients with the opener's choice.
#include "buddy_tree_input.h"
#include "chat/multi_chat_dlg.h"
#include "common/buddy_groups.h"
#include "common/ip_address_text.h"
#include "common/string_helpers.h"
#include "controls/dialog_fields.h"
#include "desktop/file_dialog.h"
#include "mainwnd/buddy_commands.h"
#include "mainwnd/buddy_tree_ctrl.h"
#include "settingsui/display_page.h"
#include "settingsui/settings_dlg.h"
#include "support/test_folder.h"
#include "tray_main_dlg_fixture.h"

#include <QItemSelectionModel>
#include <QPushButton>
#include <QTreeWidget>

#include <arpa/inet.h>
#include <fstream>
#include <set>

namespace {

class MultiChatOpeningTest : public TrayMainDlgTest {
protected:
    void SetUp() override
    {
        settings.MembersShowMode = 0;
        // Each at an address of its own: the manager's (198.18.0.1) is this program's own entry.
        int host = 2;
        for (const char* name : {"a", "b", "c"})
            OnlineBuddy(name, std::string("ID-") + name, "198.18.0." + std::to_string(host++));
        panel->RefillList();
    }
    void TearDown() override
    {
        SetOpenPathsScript({});
        app.MultiChatWindow().reset();
    }
    std::set<BuddyRecord*> Chosen() const
    {
        const std::vector<BuddyRecord*> chosen = app.MultiChat()->SelectedRecipients();
        return {chosen.begin(), chosen.end()};
    }
    void SelectListRows(const std::vector<int>& rows)
    {
        panel->m_list->clearSelection();
        for (const int row : rows)
            panel->m_list->selectionModel()->select(panel->m_list->model()->index(row, 0),
                                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
};

TEST_F(MultiChatOpeningTest, EveryOpeningShowsTheOneWindowWithTheOpenersChoice)
{
    // The multi-send command: everybody listed, the panel's selection chosen.
    SelectListRows({0});
    panel->SendMessage(WM_COMMAND, ID_MULTI_SEND);
    ASSERT_NE(app.MultiChatWindow(), nullptr);
    CMultiChatDlg* multi = app.MultiChatWindow().get();
    EXPECT_TRUE(multi->isVisible());
    EXPECT_EQ(multi->m_listUsers.rowCount(), 3);
    EXPECT_EQ(Chosen().size(), 1u);
    multi->close();
    EXPECT_EQ(app.VisibleMultiChat(), nullptr);

    // "发送消息" on several rows opens the same window with them chosen.
    SelectListRows({1, 2});
    panel->SendMessage(WM_COMMAND, ID_SEND_MESSAGE);
    EXPECT_EQ(app.MultiChatWindow().get(), multi);
    EXPECT_TRUE(multi->isVisible());
    EXPECT_EQ(Chosen(), (std::set<BuddyRecord*>{panel->SelectedListBuddies()[0], panel->SelectedListBuddies()[1]}));

    // The main menu's item does the same as the command.
    multi->close();
    window->OnCommand(33079);
    EXPECT_TRUE(multi->isVisible());
}

// List columns reordered in the settings dialog reach the open window with OK: its columns are made
// again in the new order and its rows filled again.
TEST_F(MultiChatOpeningTest, OkInTheSettingsRebuildsTheOpenWindowsColumns)
{
    panel->SendMessage(WM_COMMAND, ID_MULTI_SEND);
    CMultiChatDlg* multi = app.MultiChatWindow().get();
    ASSERT_NE(multi, nullptr);
    const auto headers = [](const QTableWidget& list) {
        QStringList texts;
        for (int column = 0; column < list.columnCount(); ++column)
            texts << (list.horizontalHeaderItem(column) != nullptr ? list.horizontalHeaderItem(column)->text() : QString());
        return texts;
    };
    const QStringList before = headers(multi->m_listUsers);

    panel->SendMessage(WM_COMMAND, ID_SETTINGS_BUTTON);
    CSettingsDlg* dialog = panel->m_pSettingsDlg;
    ASSERT_NE(dialog, nullptr);
    dialog->ShowPage(CSettingsDlg::kDisplay);
    auto* display = static_cast<CDisplayPage*>(dialog->Page(CSettingsDlg::kDisplay));
    QTreeWidget* columns = display->Tree(CDisplayPage::kListColumns);
    columns->setCurrentItem(columns->topLevelItem(columns->topLevelItemCount() - 1));
    static_cast<QPushButton*>(DialogControl(display, 1008))->click();  // one place up
    dialog->OnOK();

    const QStringList after = headers(multi->m_listUsers);
    EXPECT_NE(after, before);
    EXPECT_EQ(after, headers(*panel->m_list));
    EXPECT_EQ(multi->m_listUsers.rowCount(), 3);
}

TEST_F(MultiChatOpeningTest, FilesForSeveralBuddiesJoinTheMultiPersonWindowsSendList)
{
    const std::string folder = FreshTestFolder();
    const std::string file = folder + "/report.txt";
    std::ofstream(file) << "x";
    SetOpenPathsScript([&](bool) { return std::vector<std::string>{file, file}; });
    SelectListRows({0, 2});
    EXPECT_TRUE(panel->BuddyCommandState(ID_SEND_FILES).enabled);
    panel->SendMessage(WM_COMMAND, ID_SEND_FILES);
    ASSERT_NE(app.MultiChatWindow(), nullptr);
    ASSERT_EQ(app.MultiChatWindow()->m_sendFiles.size(), 1u);
    EXPECT_EQ(app.MultiChatWindow()->m_sendFiles[0].path, file);
    EXPECT_EQ(app.MultiChatWindow()->m_listSend.rowCount(), 1);
    EXPECT_EQ(Chosen().size(), 2u);
    EXPECT_EQ(app.ChatWindows()->GetTail(), nullptr);  // no one-to-one window took them
}

TEST_F(MultiChatOpeningTest, FilesDroppedOnAGroupHeaderJoinTheSendListWithTheGroupChosen)
{
    const std::string folder = FreshTestFolder();
    const std::string file = folder + "/plan.txt";
    std::ofstream(file) << "xyz";
    RebuildBuddyGroups(settings, nullptr, 0, {});
    AppendBuddyGroup(settings, MakeBuddyGroupRecord("同事"));
    // a and c filed under "同事", b left in "我的好友".
    for (BuddyRecord* buddy : {buddies[0], buddies[2]}) {
        CopyStringN(buddy->localGroup, "同事", sizeof buddy->localGroup);
        settings.memoGroupNames[buddy->identity] = "同事";
        settings.memoAddresses[buddy->identity] = FormatIpAddress(ntohl(buddy->address));
    }
    settings.MyFriendsAutoGroup = 0;
    settings.MembersShowMode = 1;
    panel->resize(300, 400);
    panel->SwitchViewStyle();
    CBuddyTreeCtrl* tree = panel->m_tree;
    HTREEITEM header = tree->FindGroupNode("同事");
    ASSERT_NE(header, nullptr);
    DropPaths(tree, LabelPoint(tree, header), {file, folder + "/missing", file});
    ASSERT_NE(app.VisibleMultiChat(), nullptr);
    CMultiChatDlg* multi = app.MultiChatWindow().get();
    EXPECT_EQ(Chosen(), (std::set<BuddyRecord*>{buddies[0], buddies[2]}));
    ASSERT_EQ(multi->m_sendFiles.size(), 1u);
    EXPECT_EQ(multi->m_sendFiles[0].path, file);
    EXPECT_EQ(multi->m_sendFiles[0].size, 3u);
    EXPECT_EQ(multi->m_listSend.rowCount(), 1);
    // The same file dropped again is not listed twice; an unreadable drop opens nothing.
    DropPaths(tree, LabelPoint(tree, header), {file});
    EXPECT_EQ(multi->m_sendFiles.size(), 1u);
    multi->close();
    DropPaths(tree, LabelPoint(tree, header), {folder + "/missing"});
    EXPECT_EQ(app.VisibleMultiChat(), nullptr);
    EXPECT_EQ(app.ChatWindows()->GetTail(), nullptr);
}

TEST_F(MultiChatOpeningTest, TheRecentContactKeyWithNobodyOnlineOpensTheMultiPersonWindow)
{
    SetRecentContacts({"ID-gone"});
    window->ChatWithRecentContact();
    ASSERT_NE(app.VisibleMultiChat(), nullptr);
    EXPECT_TRUE(Chosen().empty());
}

}  // namespace
