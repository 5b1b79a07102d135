/*
 * Follows the making of a new group through three layers: the rules that check the entries and
 * mark the chosen rows, the building of candidate rows from a host list, and the dialog that uses
 * both. The rules and the candidate rows are tested as plain function calls. The dialog runs its
 * real modal loop, with a timer starting the test's steps inside it and a script answering message
 * boxes and keeping their texts. What the user entered is read from the dialog's fields after the
 * loop has ended.
 */
#include "app/head_image_lists.h"
#include "app/messenger_app.h"
#include "common/settings.h"
#include "controls/dialog_fields.h"
#include "controls/user_list_ctrl.h"
#include "groups/new_group_dlg.h"
#include "groups/new_group_rules.h"
#include "net/message_commands.h"
#include "platform/message_box.h"
#include "support/panel_in_shell.h"
#include "support/panel_over_test_engine.h"
#include "support/recording_msg_manager.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

#include <arpa/inet.h>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// The name is copied without a length check, so it must fit displayName together with its
// terminator. The address is what the rules use to find the local user's row.
MemberCandidateRow Row(const char* name, const char* ip, BOOL selected = FALSE)
{
    MemberCandidateRow row;
    std::strcpy(row.displayName, name);
    row.address = inet_addr(ip);
    row.selected = selected;
    return row;
}

TEST(NewGroupRules, EntriesAreRefusedInOrder)
{
    // The first failed check decides the message: the second case has both password pairs wrong,
    // yet only the owner's is reported.
    struct Case {
        NewGroupEntries entries;
        const char* error;
    } cases[] = {
        {{"", "a", "b", "c", "d"}, "您还没有输入群名称。"},
        {{"room", "a", "b", "c", "d"}, "群主密码两次输入不一致，请重新输入。"},
        {{"room", "a", "a", "c", "d"}, "管理员密码两次输入不一致，请重新输入。"},
        {{"room", "", "", "", ""}, nullptr},       // empty passwords in pairs
        {{"room", "a", "a", "b", "b"}, nullptr},   // owner and administrator apart
        {{"room", "a", "a", "a", "a"}, nullptr},   // or the same
        {{"room", "A", "a", "", ""}, "群主密码两次输入不一致，请重新输入。"},  // case counts
    };
    for (const Case& c : cases) {
        // Null means the entries pass. Both sides turn it into "-" because a std::string cannot be
        // built from a null pointer.
        const char* error = NewGroupEntriesError(c.entries);
        EXPECT_EQ(error == nullptr ? std::string("-") : std::string(error),
                  c.error == nullptr ? std::string("-") : std::string(c.error))
            << c.entries.name << "/" << c.entries.ownerPassword;
    }
}

TEST(NewGroupRules, TheLocalUsersRowStaysChosen)
{
    const DWORD own = inet_addr("198.18.0.1");
    struct Case {
        std::vector<BOOL> ticks;  // own row, alice, bob
        int chosen;
        std::vector<BOOL> selected;
    } cases[] = {
        {{TRUE, FALSE, FALSE}, 1, {TRUE, FALSE, FALSE}},  // the local user alone
        {{FALSE, TRUE, FALSE}, 1, {TRUE, TRUE, FALSE}},   // others only: the own row all the same
        {{FALSE, FALSE, FALSE}, 0, {TRUE, FALSE, FALSE}}, // nothing: refused by the caller
        {{TRUE, TRUE, TRUE}, 3, {TRUE, TRUE, TRUE}},
        {{}, 0, {TRUE, FALSE, FALSE}},                     // no list items at all
    };
    // The result counts ticks, not marked rows: {FALSE, TRUE, FALSE} gives 1 although two rows end
    // up selected. That keeps 0 free to mean that nothing was ticked, even though the own row is
    // marked then too.
    for (const Case& c : cases) {
        // Built afresh for each case because the call changes the rows. Alice starts out selected,
        // so the cases that leave her unticked also show that an old mark is cleared, and a list
        // without ticks counts as all unticked.
        std::vector<MemberCandidateRow> rows = {Row("me", "198.18.0.1", TRUE), Row("alice", "198.18.0.2", TRUE),
                                                Row("bob", "198.18.0.3")};
        EXPECT_EQ(MarkChosenRows(rows, c.ticks, own), c.chosen);
        for (std::size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i].selected, c.selected[i]) << "row " << i << " of case " << c.chosen;
    }
}

// The defaults describe a peer that can be invited; a case names a level or status only where it
// matters.
struct Host {
    const char* name;
    const char* key;
    const char* ip;
    LONG level = 4;
    DWORD status = 0;
};

class CandidateRowsTest : public ::testing::Test {
protected:
    void Fill(const std::vector<Host>& hosts)
    {
        list.EnableIndex(kNameIndex);
        for (const Host& host : hosts) {
            // The fixture owns these records: they are allocated here and deleted in TearDown.
            auto* record = new BuddyRecord;
            std::strcpy(record->displayName, host.name);
            std::strcpy(record->userName, host.name);
            std::strcpy(record->identity, host.key);
            std::strcpy(record->localGroup, "同事");
            record->address = inet_addr(host.ip);
            record->extensionLevel = host.level;
            record->status = host.status;
            record->headIcon = 4;
            list.Add(record);
        }
    }
    void TearDown() override
    {
        // Each record leaves the list before it is deleted, so the list does not hold a pointer to
        // freed memory.
        while (list.GetCount() > 0) {
            BuddyRecord* record = list.GetAt(0);
            list.Remove(record);
            delete record;
        }
    }
    CBuddyList list;
};

TEST_F(CandidateRowsTest, OnlyInvitablePeersLastFirst)
{
    Fill({{"a-me", "0011223344AA", "198.18.0.1", 4, kStatusRefusesGroupAdd},  // the own row passes anyway
          {"b-plain", "", "198.18.0.2", 0},                                  // a plain IPMSG client
          {"c-refuses", "CCCCCCCCCCCC", "198.18.0.3", 4, kStatusRefusesGroupAdd},
          {"d-peer", "DDDDDDDDDDDD", "198.18.0.4"}});
    const DWORD own = inet_addr("198.18.0.1");
    // The first flag asks for the local group, the second for the member key; the call further
    // down swaps them and finds the other field empty.
    std::vector<MemberCandidateRow> rows = CandidateRowsFromHostList(list, "0011223344AA", own, {TRUE, FALSE});
    // Of the four hosts, b-plain and c-refuses drop out. The rest come in reverse order of the
    // list, d-peer before a-me, and only the local user's row starts selected.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_STREQ(rows[0].displayName, "d-peer");
    EXPECT_FALSE(rows[0].selected);
    EXPECT_STREQ(rows[1].displayName, "a-me");
    EXPECT_TRUE(rows[1].selected);
    // The icon is the record's head icon plus one, here 4 + 1.
    EXPECT_EQ(rows[1].icon, 5);
    EXPECT_STREQ(rows[1].localGroup, "同事");
    EXPECT_STREQ(rows[1].memberKey, "");  // left empty unless asked for

    rows = CandidateRowsFromHostList(list, "0011223344AA", own, {FALSE, TRUE});
    EXPECT_STREQ(rows[0].localGroup, "");
    EXPECT_STREQ(rows[0].memberKey, "DDDDDDDDDDDD");
}

// The dialog over a panel whose network manager only records.
class NewGroupDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BuildHeadImageLists(app.HeadImages().Large(), app.HeadImages().Small());
        settings.ResetToDefaults();
        panel.engine.SetSettings(&settings);
        panel.engine.SetManager(&manager);
        panel.engine.Hosts().EnableIndex(kNameIndex);
        // Every message box is answered with OK at once, so the modal loop is not held up, and its
        // text is kept in the order of appearance.
        SetPromptScript([this](const PromptRecord& box) {
            prompts.push_back(box.text);
            return IDOK;
        });
        dialog.m_strGroupNumber = "305419896";
        dialog.m_rows = {Row("me", "198.18.0.1", TRUE), Row("alice", "198.18.0.2"), Row("bob", "198.18.0.3")};
    }
    // The script captures the fixture, so it is taken away before the fixture is destroyed.
    void TearDown() override { SetPromptScript({}); }

    // Runs the dialog with the steps done inside its modal loop; the steps must end it.
    int Run(std::function<void()> steps)
    {
        // A zero timer fires only once an event loop runs, so the steps wait until DoModal has
        // started its own.
        QTimer::singleShot(0, &dialog, std::move(steps));
        return dialog.DoModal();
    }
    // The cast is unchecked: the id must belong to a line edit.
    QLineEdit* Edit(int id) { return static_cast<QLineEdit*>(DialogControl(&dialog, id)); }

    // The order of these members matters: the panel is built from the application, and the dialog
    // from the panel's host list.
    CMessengerApp app;
    CSettings settings;
    RecordingMsgManager manager;
    PanelInShell panel{app};
    CNewGroupDlg dialog{panel.engine.Hosts(), panel.engine.Manager()};
    std::vector<std::string> prompts;
};

TEST_F(NewGroupDlgTest, RefusesUntilTheEntriesPassThenMarksTheChoice)
{
    const int result = Run([this] {
        // Control 1195 shows the group number, 1049 takes the name, 1084 the owner password and
        // 1085 its repetition.
        EXPECT_EQ(EditText(Edit(1195)), "305419896");
        EXPECT_TRUE(Edit(1195)->isReadOnly());
        EXPECT_EQ(Edit(1084)->echoMode(), QLineEdit::Password);
        ASSERT_EQ(dialog.m_list->GetItemCount(), 3);
        EXPECT_TRUE(dialog.m_list->GetCheck(0));

        SetEditText(Edit(1049), "   ");  // blanks only: no name
        // Each refused OnOK leaves the dialog open and adds one prompt, so mending one entry at a
        // time brings up the three messages in the order checked below.
        dialog.OnOK();
        // The trailing blanks are trimmed: the name is read back below without them.
        SetEditText(Edit(1049), "研发群  ");
        SetEditText(Edit(1084), "boss");
        dialog.OnOK();  // owner password unconfirmed
        SetEditText(Edit(1085), "boss");
        dialog.OnCheckNone();
        dialog.OnOK();  // nobody chosen, the local user unticked too
        EXPECT_TRUE(dialog.isVisible());

        // After OnCheckNone the inversion ticks all three rows; unticking 0 and 2 then leaves
        // alice as the only tick.
        dialog.OnCheckInvert();   // everyone
        dialog.m_list->SetCheck(0, FALSE);  // but the local user
        dialog.m_list->SetCheck(2, FALSE);
        SetTextBoxText(dialog.m_introEdit, "第一行\r\n第二行");
        dialog.OnOK();
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(prompts, (std::vector<std::string>{"您还没有输入群名称。", "群主密码两次输入不一致，请重新输入。",
                                                 "您还没有选择群内用户呢。"}));
    EXPECT_EQ(dialog.m_strName, "研发群");
    EXPECT_EQ(dialog.m_strOwnerPassword, "boss");
    EXPECT_EQ(dialog.m_strAdminPassword, "");
    EXPECT_EQ(dialog.m_strIntroduction, "第一行\r\n第二行");
    EXPECT_TRUE(dialog.m_rows[0].selected);  // the local user, unticked, still chosen
    EXPECT_TRUE(dialog.m_rows[1].selected);
    EXPECT_FALSE(dialog.m_rows[2].selected);
}

TEST_F(NewGroupDlgTest, TextLimitsAreInGbkBytes)
{
    Run([this] {
        SetTextBoxText(dialog.m_introEdit, std::string(40, 'x') + "一二三四五六七八九十一二三四五六七八九十");
        // Each of these characters takes two bytes in GBK: 40 + 11 * 2 = 62, and a twelfth would
        // make 64.
        EXPECT_EQ(TextBoxText(dialog.m_introEdit).size(), 62u);  // a character that would pass 63 is refused
        SetEditText(Edit(1049), std::string(60, 'n'));
        EXPECT_EQ(EditText(Edit(1049)).size(), 49u);
        // Nothing valid was entered, so the loop is ended by cancelling and not through OnOK.
        dialog.reject();
    });
}

TEST_F(NewGroupDlgTest, RefreshRebuildsTheRowsFromTheHostList)
{
    BuddyRecord own, peer;
    std::strcpy(own.displayName, "me");
    std::strcpy(own.identity, "0011223344AA");
    // Taken from the recording manager so that the refresh can recognise this record as the local
    // user.
    own.address = manager.m_localAddress;
    own.extensionLevel = 4;
    std::strcpy(peer.displayName, "carol");
    std::strcpy(peer.userName, "carol");
    std::strcpy(peer.identity, "CCCCCCCCCCCC");
    peer.address = inet_addr("198.18.0.9");
    peer.extensionLevel = 4;
    // The records are locals of this test while the panel belongs to the fixture and outlives
    // them; they are retained before being added and removed from the list before the test
    // returns.
    RetainBuddy(&own);
    RetainBuddy(&peer);
    panel.engine.Hosts().Add(&own);
    panel.engine.Hosts().Add(&peer);
    Run([this] {
        dialog.OnRefresh();
        // The three rows from SetUp are gone. The two hosts appear last first, so carol is row 0
        // and unticked, and the local user is row 1 and ticked.
        ASSERT_EQ(dialog.m_list->GetItemCount(), 2);
        EXPECT_EQ(dialog.m_list->GetItemText(0, 0), "carol");
        EXPECT_FALSE(dialog.m_list->GetCheck(0));
        EXPECT_TRUE(dialog.m_list->GetCheck(1));
        dialog.reject();
    });
    panel.engine.Hosts().Remove(&own);
    panel.engine.Hosts().Remove(&peer);
}

}  // namespace
