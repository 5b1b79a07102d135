// Where "发送文件" puts the chosen files: the one buddy meant, or the multi-person window with the chosen
// buddies or a whole group as recipients.
#include "buddy_tree_fixture.h"
#include "common/string_helpers.h"
#include "mainwnd/file_send_target.h"
#include "support/pump_events.h"

namespace {

class FileSendTargetTest : public BuddyTreeFixture {
protected:
    void SetUp() override
    {
        BuddyTreeFixture::SetUp();
        for (const char* name : {"a", "b", "c"}) {
            buddies.push_back(Online({.name = name, .localGroup = "同事"}));
            CopyStringN(buddies.back()->identity, (std::string("ID-") + name).c_str(), sizeof buddies.back()->identity);
        }
        panel.resize(300, 400);
        tree->setGeometry(0, 0, 300, 400);
        panel.show();
        PumpFor(std::chrono::milliseconds(20));
    }

    std::vector<BuddyRecord*> buddies;
};

TEST_F(FileSendTargetTest, OneBuddyGetsItsChatWindowAndSeveralOrAGroupTheMultiPersonWindow)
{
    EXPECT_EQ(FileSendTargetOfTree(*tree).kind, FileSendTarget::kNone);  // no caret
    HTREEITEM header = tree->FindGroupNode("同事");
    ASSERT_NE(header, nullptr);
    // Selects the rows, the caret on the first.
    const auto select = [this](std::vector<HTREEITEM> rows) {
        tree->SelectAll(FALSE);
        tree->SelectItemFocus(rows.front());
        for (HTREEITEM row : rows) tree->SetItemStateEx(row, TVIS_SELECTED, TVIS_SELECTED);
    };

    select({RowOf(buddies[1])});
    FileSendTarget target = FileSendTargetOfTree(*tree);
    EXPECT_EQ(target.kind, FileSendTarget::kOneBuddy);
    EXPECT_EQ(target.buddy, buddies[1]);

    // A header among the selected rows is skipped; the buddies go in tree order.
    select({RowOf(buddies[2]), header, RowOf(buddies[0]), RowOf(buddies[1])});
    target = FileSendTargetOfTree(*tree);
    EXPECT_EQ(target.kind, FileSendTarget::kMultiChat);
    EXPECT_EQ(target.recipients, "ID-a#ID-b#ID-c#");
    EXPECT_EQ(target.groupName, "");

    // Two rows, one of them a header: the one buddy, when it has the caret.
    select({RowOf(buddies[2]), header});
    EXPECT_EQ(FileSendTargetOfTree(*tree).buddy, buddies[2]);
    select({header, RowOf(buddies[2])});
    EXPECT_EQ(FileSendTargetOfTree(*tree).kind, FileSendTarget::kNone);

    // A group header alone: the whole group, an own group without the automatic flag.
    select({header});
    target = FileSendTargetOfTree(*tree);
    EXPECT_EQ(target.kind, FileSendTarget::kMultiChat);
    EXPECT_EQ(target.groupName, "同事");
    EXPECT_EQ(target.automaticGroup, 0);
    EXPECT_EQ(target.recipients, "");
}

TEST_F(FileSendTargetTest, TheListSendsToTheOneSelectedRowOrElseToEveryRow)
{
    EXPECT_EQ(FileSendTargetOfList({buddies[0]}).buddy, buddies[0]);
    const FileSendTarget several = FileSendTargetOfList(buddies);
    EXPECT_EQ(several.kind, FileSendTarget::kMultiChat);
    EXPECT_EQ(several.recipients, "ID-a#ID-b#ID-c#");
    const FileSendTarget none = FileSendTargetOfList({});
    EXPECT_EQ(none.kind, FileSendTarget::kMultiChat);  // the multi-person window with no recipients
    EXPECT_EQ(none.recipients, "");
}

}  // namespace
