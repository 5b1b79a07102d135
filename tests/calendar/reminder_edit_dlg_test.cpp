// The reminder editor: what it refuses, the shut-down preset, and the edited values read back.
#include "calendar/reminder_edit_dlg.h"
#include "controls/dialog_fields.h"
#include "platform/message_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

// Drives the modal editor from a zero timer queued before DoModal, so the steps run inside the
// dialog's own event loop and must end in an accepted OK for DoModal to return. Values go in
// through the members beforehand and are read back from them afterwards.
TEST(ReminderEditDlg, NeedsATextOrAProgramAndReadsTheEditsBack)
{
    std::vector<std::string> said;
    // Stands in for the message box: it notes the text and answers OK, so the refusal doesn't wait
    // for a user.
    SetPromptScript([&](const PromptRecord& box) {
        said.push_back(box.text);
        return IDOK;
    });
    CReminderEditDlg editor;
    editor.m_strCaption = "日程提醒(2026年03月09日)";
    editor.m_nHour = 8, editor.m_nMinute = 30, editor.m_nSecond = 5;
    editor.m_fields = {1, "", 0, "", "", kReminderPending};
    QTimer::singleShot(0, &editor, [&] {
        EXPECT_EQ(editor.m_hourList->currentText(), "08");
        EXPECT_EQ(editor.m_secondList->currentText(), "05");
        editor.OnOK();  // neither a text nor a program
        EXPECT_TRUE(editor.isVisible());
        editor.OnShutdownPreset();
        EXPECT_EQ(EditText(editor.m_programEdit), "自动关机(shutdown)");
        // The list starts at 00, so index 23 is hour 23.
        editor.m_hourList->setCurrentIndex(23);
        editor.m_runCheck->setChecked(true);
        editor.OnOK();
    });
    ASSERT_EQ(editor.DoModal(), IDOK);
    // The script refers to the local list of messages and must not outlive it.
    SetPromptScript({});
    EXPECT_EQ(said, std::vector<std::string>{"提示内容或命令名称至少要填一项!"});
    EXPECT_EQ(editor.m_nHour, 23);
    // The seconds weren't touched and come back as set.
    EXPECT_EQ(editor.m_nSecond, 5);
    EXPECT_EQ(editor.m_fields.run, 1);
    EXPECT_EQ(editor.m_fields.parameters, "-s -f -t 0");
}

TEST(ReminderEditDlg, TheRunBoxIsGreyedAndClearWhileNoProgramIsNamed)
{
    CReminderEditDlg editor;  // a new reminder: the run box is on by default
    editor.m_fields.text = "开会";
    QTimer::singleShot(0, &editor, [&] {
        EXPECT_FALSE(editor.m_runCheck->isEnabled());
        EXPECT_FALSE(editor.m_runCheck->isChecked());
        editor.m_programEdit->setText("backup.sh");
        EXPECT_TRUE(editor.m_runCheck->isEnabled());
        EXPECT_TRUE(editor.m_runCheck->isChecked());
        // Unticks the box; emptying and refilling the program must not tick it again.
        editor.m_runCheck->click();  // the user's own choice outlives a cleared program
        editor.m_programEdit->clear();
        editor.m_programEdit->setText("backup.sh");
        EXPECT_FALSE(editor.m_runCheck->isChecked());
        editor.m_runCheck->click();
        // Blanks count as no program, so run comes back 0 although the box was ticked just before;
        // the text alone is enough for OK.
        editor.m_programEdit->setText("   ");
        editor.OnOK();
    });
    ASSERT_EQ(editor.DoModal(), IDOK);
    EXPECT_EQ(editor.m_fields.run, 0);
    EXPECT_EQ(editor.m_fields.text, "开会");
}
