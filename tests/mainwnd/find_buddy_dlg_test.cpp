#include "mainwnd/find_buddy_dlg.h"

#include "controls/user_list_ctrl.h"
#include "mainwnd/buddy_tree_fixture.h"
#include "platform/text_encoding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>

#include <set>

namespace {

class FindBuddy : public BuddyTreeFixture {
protected:
    void SetUp() override
    {
        BuddyTreeFixture::SetUp();
        amy = Online({.name = "Amy", .host = "PC-A", .user = "amy", .ip = "198.18.0.11", .peerGroup = "Sales"});
        bob = Online({.name = "Bob", .host = "PC-B", .user = "bob", .ip = "198.18.0.12"});
        ann = Online({.name = "Ann", .host = "PC-C", .user = "zhang", .ip = "198.18.0.13", .localGroup = "同事"});
        find.m_pTree = tree;
        find.m_nMode = 1;
    }

    void Find(const char* text)
    {
        find.m_textBox->setEditText(GbkToQString(text));
        find.OnOK();
    }
    const BuddyRecord* Caret() { return tree->BuddyOfItem(tree->GetCaretItem()); }
    std::vector<std::string> History()
    {
        std::vector<std::string> texts;
        for (int i = 0; i < find.m_textBox->count(); ++i) texts.push_back(QStringToGbk(find.m_textBox->itemText(i)));
        return texts;
    }

    CFindBuddyDlg find;
    BuddyRecord* amy = nullptr;
    BuddyRecord* bob = nullptr;
    BuddyRecord* ann = nullptr;
};

TEST_F(FindBuddy, EachFieldIsTestedOnlyWhileItsBoxIsTicked)
{
    // Box order: 用户名, 主机名, 组 名, IP地址, 登录名.
    const struct {
        const char* text;
        int onlyBox;
        const char* expected;  // display name of the selected buddy; "" for none
    } cases[] = {
        {"ann", 0, "Ann"},  {"pc-b", 1, "Bob"},   {"sales", 2, "Amy"}, {"0.12", 3, "Bob"},
        {"zhang", 4, "Ann"}, {"zhang", 0, ""},    {"sales", 1, ""},
    };
    for (const auto& c : cases) {
        for (int i = 0; i < 5; ++i) find.m_fieldBoxes[i]->setChecked(i == c.onlyBox);
        tree->SelectAll(FALSE);
        tree->SetCaretItem(nullptr);
        Find(c.text);
        const BuddyRecord* caret = Caret();
        EXPECT_EQ(caret != nullptr ? std::string(caret->displayName) : std::string(), c.expected)
            << c.text << " box " << c.onlyBox;
    }
}

TEST_F(FindBuddy, RepeatedFindsStepDownwardsThroughTheTreeWithoutWrapping)
{
    // Rows: 我的好友 Amy Bob, 同事 Ann; every one's host holds "PC".
    Find("pc");
    EXPECT_EQ(Caret(), amy);
    Find("pc");
    EXPECT_EQ(Caret(), bob);
    Find("pc");
    EXPECT_EQ(Caret(), ann);
    EXPECT_EQ(tree->GetSelectedCount(), 1);
    // Past the last match the last one stays; a match above the caret is not found again.
    Find("pc");
    EXPECT_EQ(Caret(), ann);
    Find("amy");
    EXPECT_EQ(Caret(), nullptr);
    EXPECT_EQ(tree->GetSelectedCount(), 0);
    // With no caret the walk starts at the top; an empty text matches the first buddy.
    Find("");
    EXPECT_EQ(Caret(), amy);
    // All boxes off: nothing matches and the selection is cleared.
    for (QCheckBox* box : find.m_fieldBoxes) box->setChecked(false);
    Find("");
    EXPECT_EQ(Caret(), nullptr);
    EXPECT_EQ(tree->GetSelectedCount(), 0);
}

TEST_F(FindBuddy, TheHistoryKeepsOneEntryPerTextWhateverItsCase)
{
    Find("  zhang ");
    Find("ZHANG");
    Find("   ");
    Find("Bob");
    EXPECT_EQ(History(), (std::vector<std::string>{"zhang", "Bob"}));
}

TEST_F(FindBuddy, AListGetsEveryMatchingRowSelectedByFixedColumns)
{
    CUserListCtrl list;
    list.setColumnCount(6);
    // The columns in another order than the fields: each box still tests its fixed column.
    const std::vector<std::vector<std::string>> rows = {
        {"Amy", "PC-A", "amy", "Sales", "198.18.0.11"},
        {"Bob", "PC-B", "bob", "", "198.18.0.12"},
        {"Ann", "PC-C", "zhang", "", "198.18.0.13"},
        {"198.18.0.14", "Ida", "PC-D", "ida", ""},
    };
    list.setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        for (int c = 0; c < 5; ++c) list.SetItemText(r, c, rows[r][c]);
    find.m_pList = &list;
    find.m_nMode = 0;
    const auto selected = [&list] {
        std::set<int> indexes;
        for (const QModelIndex& index : list.selectionModel()->selectedRows()) indexes.insert(index.row());
        return indexes;
    };
    Find("pc-");
    EXPECT_EQ(selected(), (std::set<int>{0, 1, 2, 3}));  // several rows at once
    for (int i = 0; i < 5; ++i) find.m_fieldBoxes[i]->setChecked(i == 1);  // 主机名 only: column 1
    Find("pc-");
    EXPECT_EQ(selected(), (std::set<int>{0, 1, 2}));  // Ida's host stands in the login column
    for (int i = 0; i < 5; ++i) find.m_fieldBoxes[i]->setChecked(i == 3);  // IP地址 only: column 4
    Find("198.18.0.14");
    EXPECT_TRUE(selected().empty());
    for (int i = 0; i < 5; ++i) find.m_fieldBoxes[i]->setChecked(i == 0);  // 用户名 only: column 0
    Find("198.18.0.14");
    EXPECT_EQ(selected(), (std::set<int>{3}));
    Find("");
    EXPECT_EQ(selected(), (std::set<int>{0, 1, 2, 3}));
    for (QCheckBox* box : find.m_fieldBoxes) box->setChecked(false);
    Find("");
    EXPECT_TRUE(selected().empty());
}

}  // namespace
