// The spam-filter page with its rule editor, and the other-subnet list's rules, editor and window:
// duplicates are refused, Cancel of the settings dialog keeps the settings' rules, entries are checked
// and normalised, and the list's file reads back as written.
#include "common/settings.h"
#include "common/string_helpers.h"
#include "controls/dialog_fields.h"
#include "mainwnd/modal_answer.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"
#include "platform/user_folders.h"
#include "settingsui/settings_dlg.h"
#include "settingsui/spam_filter_page.h"
#include "settingsui/spam_rule_dlg.h"
#include "settingsui/subnet_entries.h"
#include "settingsui/subnet_ip_dlg.h"
#include "settingsui/subnet_ip_editor.h"
#include "desktop/file_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>

#include <string>
#include <vector>

namespace {

// An entry is one address or two joined by a dash, and a range comes back with blanks around the
// dash. A first number of 0, a number above 255, a piece of four digits and a third address are
// all refused.
TEST(SubnetEntries, EntriesAreCheckedAndNormalised)
{
    const struct {
        const char* entry;
        const char* normal;  // null: refused
    } rows[] = {
        {"10.0.0.1", "10.0.0.1"},
        {"10.0.0.1-10.0.0.9", "10.0.0.1 - 10.0.0.9"},
        {"10..0.1", "10..0.1"},  // an empty piece counts as 0
        {"0.1.2.3", nullptr},
        {"256.1.1.1", nullptr},
        {"1.2.3.4 - 5.6.7", nullptr},
        {"a.b.c.d", nullptr},
        {"1.2.3.1234", nullptr},
        {"1.2.3.4.", nullptr},
        {"1.2.3.4-", nullptr},
        {"1.2.3.4-5.6.7.8-9.9.9.9", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.entry);
        // The marker shows that a refused entry leaves the output string as it was.
        std::string normal = "untouched";
        EXPECT_EQ(ValidateIpEntry(row.entry, &normal), row.normal != nullptr);
        EXPECT_EQ(normal, row.normal != nullptr ? row.normal : "untouched");
    }
}

// Goes from pairs of numbers to entries, then to the text of the export file and back. An address
// is a 32-bit number with its first part in the highest byte, so 0x0A000009 is 10.0.0.9.
TEST(SubnetEntries, RangesAreOrderedAndTheFileReadsBackAsWritten)
{
    std::vector<std::string> blockers;
    // The ends arrive the wrong way round and are put in order. The blockers are the entries whose
    // presence makes the new one a duplicate: its first address standing alone, and the range
    // itself.
    EXPECT_EQ(RangeEntry(0x0A000009, 0x0A000001, &blockers), "10.0.0.1 - 10.0.0.9");
    EXPECT_EQ(blockers, (std::vector<std::string>{"10.0.0.1", "10.0.0.1 - 10.0.0.9"}));
    EXPECT_EQ(RangeEntry(0x0A000001, 0x0A000001, &blockers), "10.0.0.1");
    // A start address of 0 gives no entry at all.
    EXPECT_EQ(RangeEntry(0, 0x0A000001, &blockers), std::nullopt);
    EXPECT_EQ(AddressesOfEntry("10.0.0.1 - 10.0.0.9"), std::make_pair(DWORD{0x0A000001}, DWORD{0x0A000009}));

    const std::vector<std::string> entries = {"10.0.0.1 - 10.0.0.9", "192.168.5.7"};
    const std::string text = SubnetExportText(entries);
    // Lines end in two carriage returns and a line feed, and the import has to cope with that
    // ending to give the same entries back.
    EXPECT_EQ(text, "------其他网段好友IP数据------\r\r\n10.0.0.1 - 10.0.0.9\r\r\n192.168.5.7\r\r\n");
    EXPECT_EQ(SubnetImportEntries(text), entries);
    // Blanks after the header are accepted, lines that are no entry are skipped, and the remaining
    // range is brought to the normal spacing.
    EXPECT_EQ(SubnetImportEntries("------其他网段好友IP数据------   \nbad\n\n 1.2.3.4-1.2.3.5 \n"),
              (std::vector<std::string>{"1.2.3.4 - 1.2.3.5"}));
    // Blanks before the header are not accepted. No value means a wrong file, which differs from a
    // valid file with an empty list.
    EXPECT_EQ(SubnetImportEntries(" ------其他网段好友IP数据------\n1.2.3.4\n"), std::nullopt);
    EXPECT_EQ(SubnetImportEntries(""), std::nullopt);

    const std::vector<std::string> six = {"1.1.1.1", "2.2.2.2", "3.3.3.3", "4.4.4.4", "5.5.5.5", "6.6.6.6"};
    // Five of the six addresses are listed and the dots stand for the rest, while the count still
    // says 6.
    EXPECT_EQ(IpMsgImportQuestion(six),
              "共发现 6 个网段好友IP数据,您是否确定要导入?\r\n数据为:\r\n1.1.1.1\r\n2.2.2.2\r\n3.3.3.3\r\n4.4.4.4\r\n"
              "5.5.5.5\r\n...\r\n");
}

// Message boxes are answered with yes and their texts collected. The scripts hold references to
// the fixture and to locals of a test, so the destructor takes them down again.
class SubnetEditorTest : public ::testing::Test {
protected:
    SubnetEditorTest()
    {
        SetPromptScript([this](const PromptRecord& box) {
            prompts.push_back(box.text);
            return IDYES;
        });
    }
    ~SubnetEditorTest() override
    {
        SetPromptScript({});
        SetSaveFileScript({});
        SetOpenPathsScript({});
    }
    std::vector<std::string> prompts;
};

TEST_F(SubnetEditorTest, AddingRemovingAndTheNetworkOfTheOtherField)
{
    CSubnetIpEditor editor(false);
    editor.Fill({"10.0.0.1"});
    // A range starting at an address that stands alone adds nothing.
    SetIpAddressEdit(editor.m_from, 0x0A000009);
    SetIpAddressEdit(editor.m_to, 0x0A000001);
    editor.AddRange();
    EXPECT_FALSE(editor.m_bModified);
    SetIpAddressEdit(editor.m_from, 0x0A000102);
    SetIpAddressEdit(editor.m_to, 0x0A000109);
    editor.AddRange();
    EXPECT_TRUE(editor.m_bModified);
    EXPECT_EQ(editor.Entries(), (std::vector<std::string>{"10.0.0.1", "10.0.1.2 - 10.0.1.9"}));
    // Removing leaves the entry in the fields for editing.
    editor.m_list->setCurrentRow(1);
    editor.RemoveSelected();
    EXPECT_EQ(editor.Entries(), std::vector<std::string>{"10.0.0.1"});
    EXPECT_EQ(ReadIpAddressEdit(editor.m_from), 0x0A000102u);
    EXPECT_EQ(ReadIpAddressEdit(editor.m_to), 0x0A000109u);
    // Typed into one field, the other keeps its own fourth number unless it is 0.
    SetIpAddressEdit(editor.m_from, 0xC0A80507);
    SetIpAddressEdit(editor.m_to, 0);
    // The other field is 0 here, so it takes over the whole address, 192.168.5.7.
    editor.OnAddressChanged(editor.m_from, editor.m_to);
    EXPECT_EQ(ReadIpAddressEdit(editor.m_to), 0xC0A80507u);
    SetIpAddressEdit(editor.m_to, 0x0A010114);
    editor.OnAddressChanged(editor.m_from, editor.m_to);
    EXPECT_EQ(ReadIpAddressEdit(editor.m_to), 0xC0A80514u);
}

TEST_F(SubnetEditorTest, ExportThenImportAddsNothingAndABadHeaderIsTold)
{
    // The folder has to exist before the export can write its file there.
    ASSERT_TRUE(CreateFolderTree(UserDataHome()));
    const std::string file = UserDataHome() + "/subnets.txt";
    // Both file dialogs are answered with the same path, so the import reads exactly what the
    // export wrote.
    SetSaveFileScript([&](const SaveFileRequest&) { return std::optional<std::string>(file); });
    SetOpenPathsScript([&](bool) { return std::vector<std::string>{file}; });
    CSubnetIpEditor editor(false);
    editor.Fill({"10.0.0.1 - 10.0.0.9", "192.168.5.7"});
    editor.ExportList();
    editor.ImportList();
    // Both entries were already in the list, so importing them again changes nothing, yet the
    // import still reports success.
    EXPECT_FALSE(editor.m_bModified);
    EXPECT_EQ(prompts, (std::vector<std::string>{"导出成功！", "导入成功！"}));
    ASSERT_TRUE(WriteFileAtomically(file, "not the header\n1.2.3.4\n"));
    editor.ImportList();
    EXPECT_EQ(prompts.back(), "导入失败！文件格式错误");
    // A file with the wrong header leaves the list as it was, although its second line is a valid
    // address.
    EXPECT_EQ(editor.Entries().size(), 2u);
}

TEST_F(SubnetEditorTest, TheWindowWritesSavesAndRefreshesOnlyAChangedList)
{
    CSettings settings(0, 0);
    settings.Load();
    settings.SetBroadcastAddresses({"10.0.0.1"});
    int refreshes = 0;
    // The guarded pointer turns null when the window is destroyed, which makes the window's
    // deletion of itself visible below.
    QPointer<CSubnetIpDlg> window = new CSubnetIpDlg;
    window->m_refreshBuddyList = [&] { ++refreshes; };
    window->Open(&settings);
    window->OnOK();  // nothing changed
    EXPECT_EQ(refreshes, 0);
    // A deferred delete normally waits for the event loop, which does not run here, so the pending
    // ones are carried out by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window, nullptr);  // it deletes itself when it goes

    window = new CSubnetIpDlg;
    window->m_refreshBuddyList = [&] { ++refreshes; };
    window->Open(&settings);
    window->m_editor->ClearList();
    window->OnOK();
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(settings.BROADCAST_STR.empty());
    // A second object loads the store to show that the emptied list was saved too.
    CSettings stored(0, 0);
    stored.Load();
    EXPECT_TRUE(stored.BROADCAST_STR.empty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Opens the settings dialog on the spam-filter page with no rules and answers message boxes with
// yes. The dialog is declared after the settings it works on and so is destroyed before them.
class SpamPageTest : public ::testing::Test {
protected:
    SpamPageTest()
    {
        settings.Load();
        // Rules that Load() brought in are dropped before the dialog opens, so row numbers and
        // counts start from an empty list.
        settings.RUBBISH_STR.clear();
        SetPromptScript([this](const PromptRecord& box) {
            prompts.push_back(box.text);
            return IDYES;
        });
        dialog.Open(&settings, {});
        dialog.ShowPage(CSettingsDlg::kSpamFilter);
        page = static_cast<CSpamFilterPage*>(dialog.Page(CSettingsDlg::kSpamFilter));
        list = static_cast<QTableWidget*>(DialogControl(page, 1159));
    }
    ~SpamPageTest() override { SetPromptScript({}); }

    // Runs the editor of the next add or change with the content and action typed in.
    void Edit(const char* content, int action, const char* reply = "")
    {
        // The values are captured by copy because the editor appears only after Edit has returned,
        // when the page's command opens it. The text pointers must stay valid until then, which
        // string literals do.
        WhenDialogShows<CSpamRuleDlg>([=](CSpamRuleDlg& editor) {
            SetEditText(static_cast<QLineEdit*>(DialogControl(&editor, 1078)), content);
            SetEditText(static_cast<QLineEdit*>(DialogControl(&editor, 1163)), reply);
            static_cast<QComboBox*>(DialogControl(&editor, 1048))->setCurrentIndex(action);
            static_cast<QPushButton*>(DialogControl(&editor, IDOK))->click();
        });
    }
    std::vector<std::string> Row(int row)
    {
        std::vector<std::string> texts;
        for (int column = 0; column < list->columnCount(); ++column)
            texts.push_back(QStringToGbk(list->item(row, column)->text()));
        return texts;
    }

    CSettings settings{0, 0};
    CSettingsDlg dialog;
    CSpamFilterPage* page;
    QTableWidget* list;
    std::vector<std::string> prompts;
};

TEST_F(SpamPageTest, RulesAreAddedOnceChangedAndDeletedAndReachTheSettingsOnOk)
{
    // A new rule starts with the defaults.
    WhenDialogShows<CSpamRuleDlg>([](CSpamRuleDlg& editor) {
        SetEditText(static_cast<QLineEdit*>(DialogControl(&editor, 1078)), "广告");
        static_cast<QPushButton*>(DialogControl(&editor, IDOK))->click();
    });
    // The command opens the editor, and the hook set up just before fills it in and presses OK.
    page->OnAddRule();
    EXPECT_EQ(Row(0), (std::vector<std::string>{"1", "广告", "无", "相等内容时", "无", "屏蔽并保存内容(提示信息)", ""}));
    // The same content with another action may stand beside it; the same content and values may not.
    Edit("广告", 0);
    page->OnAddRule();
    Edit("广告", 3, "另一个回复");
    page->OnAddRule();
    // One refusal for two additions: the rule with action 0 went in silently, and the one with
    // action 3 matched the first rule although its reply text was different.
    EXPECT_EQ(prompts, std::vector<std::string>{"您要增加的内容已存在列表中!"});
    EXPECT_EQ(list->rowCount(), 2);
    // Changing the second into the first's values (only the reply differs) is refused too.
    list->selectRow(1);
    Edit("广告", 3, "回复");
    page->OnChangeRule();
    EXPECT_EQ(prompts.back(), "您要修改的内容已存在列表中!");
    // Deleting the first renumbers the rest.
    list->selectRow(0);
    page->OnDeleteRule();
    EXPECT_EQ(Row(0)[0], "1");
    // The rule that is left is the one added with action 0, so the deletion took the selected row
    // and not the other.
    EXPECT_EQ(Row(0)[5], "屏蔽");
    EXPECT_TRUE(settings.RUBBISH_STR.empty());  // nothing before OK
    dialog.OnOK();
    ASSERT_EQ(settings.RUBBISH_STR.size(), 1u);
    EXPECT_EQ(settings.RUBBISH_STR[0].action, 0);
}

TEST_F(SpamPageTest, StoredValuesWithoutAnEntryShowTheFallbacksAndCancelKeepsTheRules)
{
    SpamRuleRecord odd;
    CopyStringN(odd.content, "x", sizeof odd.content);
    // None of these four numbers has an entry in its list of choices, so each column has to show
    // its fallback text.
    odd.broadcastCondition = 7;
    odd.matchMode = 5;
    odd.fileCondition = -1;
    odd.action = 9;
    settings.RUBBISH_STR = {odd};
    // The open dialog still works on the rules it took when it was opened; it is closed and opened
    // again to pick up the new one.
    dialog.OnCancel();
    dialog.Open(&settings, {});
    EXPECT_EQ(Row(0), (std::vector<std::string>{"1", "x", "无", "相等内容时", "无", "不屏蔽", ""}));
    // The page edits a list of its own. Emptying it and cancelling leaves the one rule in the
    // settings.
    page->m_rules.clear();
    dialog.OnCancel();
    EXPECT_EQ(settings.RUBBISH_STR.size(), 1u);
    // Nothing selected: the change and delete commands say so.
    dialog.Open(&settings, {});
    list->clearSelection();
    page->OnChangeRule();
    page->OnDeleteRule();
    EXPECT_EQ(prompts, (std::vector<std::string>{"您还没有选择要修改的记录!", "您还没有选择要删除的记录!"}));
}

}  // namespace
