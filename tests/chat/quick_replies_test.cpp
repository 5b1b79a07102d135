/*
 * Exercises the quick replies from storage to dialog: loading and storing the four texts in the
 * settings, mapping menu commands to slots, the editing rules without widgets, and the dialog that
 * applies them. The editing object keeps one open slot, whose text is taken over when another is
 * chosen or the edit is finished. The dialog tests then drive the same path through the real list
 * and edit box.
 */
#include "chat/quick_replies.h"

#include "chat/quick_reply_dlg.h"
#include "common/settings.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QTimer>

#include <functional>

namespace {

// Must equal the texts that fresh settings hold. The dialog test compares them with QStringToGbk
// output, so these literals have to be compiled as GBK bytes.
const QuickReplyTexts kDefaults = {"好的。", "我现在正有点事，一会联系。", "谢谢。",
                                   "有空的话过来下,我有事找你。"};

TEST(QuickReplies, FreshSettingsHoldTheFourDefaultsAndStoredTextsComeBackWhole)
{
    CSettings settings;
    settings.ResetToDefaults();
    EXPECT_EQ(LoadQuickReplies(settings), kDefaults);

    const std::string longest(kQuickReplyMaxBytes, 'x');
    // A text over the limit is cut before a double-byte character that would not fit whole.
    const std::string cutInsideCharacter = std::string(kQuickReplyMaxBytes - 1, 'y') + "好";
    // The third text is one byte over the limit: limit - 1 letters plus a two-byte character.
    // Cutting at the limit would leave half a character, so the whole character goes and limit - 1
    // bytes remain.
    StoreQuickReplies(settings, {"", longest, cutInsideCharacter, "/wx 马上到"});
    const QuickReplyTexts back = LoadQuickReplies(settings);
    EXPECT_EQ(back[0], "");
    EXPECT_EQ(back[1], longest);
    EXPECT_EQ(back[2], std::string(kQuickReplyMaxBytes - 1, 'y'));
    EXPECT_EQ(back[3], "/wx 马上到");
}

// The slot is the command minus 32772, so 32775 gives 3. The neighbours 32771 and 32776 and the
// edit command give -1, which callers must not use as an index.
TEST(QuickReplies, OnlyTheFourReplyCommandsNameASlot)
{
    const struct {
        UINT command;
        int slot;
    } cases[] = {{32771, -1}, {32772, 0}, {32773, 1}, {32775, 3}, {32776, -1}, {kEditQuickReplies, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(QuickReplySlotOf(c.command), c.slot) << c.command;
}

TEST(QuickReplyEditing, SwitchingKeepsTheEditedTextAndRefusesOneTooLong)
{
    QuickReplyEditing editing(kDefaults);
    std::string shown = "unchanged";
    // Nothing chosen yet: what the edit box holds goes nowhere.
    ASSERT_TRUE(editing.Switch(1, "typed before choosing", &shown));
    EXPECT_EQ(shown, kDefaults[1]);
    EXPECT_EQ(editing.Texts(), kDefaults);

    ASSERT_TRUE(editing.Switch(3, "稍等", &shown));
    EXPECT_EQ(editing.Texts()[1], "稍等");
    EXPECT_EQ(shown, kDefaults[3]);

    // Too long: the editor stays on its slot and nothing is kept.
    const std::string tooLong(kQuickReplyMaxBytes + 1, 'z');
    EXPECT_FALSE(editing.Switch(0, tooLong, &shown));
    EXPECT_FALSE(editing.Finish(tooLong));
    EXPECT_EQ(editing.EditedSlot(), 3);
    EXPECT_EQ(editing.Texts()[3], kDefaults[3]);

    // A selection outside the list shows nothing; OK then keeps the texts as they are.
    ASSERT_TRUE(editing.Switch(7, "在开会", &shown));
    EXPECT_EQ(editing.EditedSlot(), -1);
    EXPECT_EQ(shown, "");
    EXPECT_TRUE(editing.Finish("ignored"));
    EXPECT_EQ(editing.Texts()[3], "在开会");
    EXPECT_EQ(editing.Texts()[0], kDefaults[0]);
}

// Runs the dialog modally while steps act on it as a user would.
int RunDialog(CQuickReplyDlg& dialog, const std::function<void()>& steps)
{
    // Queued before DoModal blocks, the steps run once the dialog's own event loop starts. They
    // must end by closing the dialog, or DoModal doesn't return.
    QTimer::singleShot(0, &dialog, steps);
    return dialog.DoModal();
}

TEST(QuickReplyDlg, ChoosingEntriesEditsTheirTextsAndCancelKeepsThemAll)
{
    CQuickReplyDlg dialog;
    dialog.m_texts = kDefaults;
    // The controls are found by object name, which is the control id as text. The list's entries
    // are checked inside the steps, when the dialog is already running.
    auto* list = dialog.findChild<QListWidget*>("1093");
    auto* edit = dialog.findChild<QLineEdit*>("1078");
    ASSERT_NE(list, nullptr);
    ASSERT_NE(edit, nullptr);
    const int result = RunDialog(dialog, [&] {
        EXPECT_EQ(list->count(), 4);
        EXPECT_TRUE(list->selectedItems().isEmpty());
        EXPECT_EQ(edit->text(), "");
        list->setCurrentRow(2);
        EXPECT_EQ(QStringToGbk(edit->text()), kDefaults[2]);
        edit->setText(GbkToQString("多谢！"));
        // Changing the row is what stores 多谢！ in slot 2, before the edit box takes over the text
        // of slot 0.
        list->setCurrentRow(0);
        edit->setText(GbkToQString("好"));
        dialog.OnOK();  // the entry still open is kept too
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.m_texts[2], "多谢！");
    EXPECT_EQ(dialog.m_texts[0], "好");
    EXPECT_EQ(dialog.m_texts[1], kDefaults[1]);

    CQuickReplyDlg cancelled;
    cancelled.m_texts = kDefaults;
    auto* cancelledList = cancelled.findChild<QListWidget*>("1093");
    EXPECT_EQ(RunDialog(cancelled,
                        [&] {
                            cancelledList->setCurrentRow(1);
                            cancelled.findChild<QLineEdit*>("1078")->setText("x");
                            // Closing this way discards the open text, so m_texts must still equal
                            // the defaults.
                            cancelled.reject();
                        }),
              IDCANCEL);
    EXPECT_EQ(cancelled.m_texts, kDefaults);
}

}  // namespace
