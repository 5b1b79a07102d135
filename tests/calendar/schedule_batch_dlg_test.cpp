// The batch editor from the panel's "批量增加": it opens with no category or mode chosen and today's
// dates, refuses an unchosen category in a box, lays the weekly mode out, and adds a week's reminders
// that the panel then shows.
#include "calendar/schedule_batch_dlg.h"

#include "calendar/schedule_panel_dlg.h"
#include "controls/dialog_fields.h"
#include "controls/gradient_button.h"
#include "controls/multiline_list.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"
#include "support/recording_schedule_store.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

TEST(ScheduleBatchDlg, AddsAWeeksRemindersFromThePanel)
{
    // The clock stands at 09:00 on Tuesday, 10 March 2026. The editor's opening dates and hour are
    // checked against it, and 18:00 that day is still ahead.
    ClockOverride clock(0, LocalSecondsOf(2026, 3, 10, 9, 0));
    RecordingScheduleStore store;
    CScheduleBook book(&store);
    CSchedulePanelDlg panel(book, {});
    panel.resize(316, 500);
    panel.OnInitDialog();
    std::vector<std::string> said;
    // Message boxes are answered here with IDOK, so none waits for a user, and their texts are
    // kept in order. The lambda refers to the local said, so the script is cleared before the test
    // ends.
    SetPromptScript([&](const PromptRecord& box) {
        said.push_back(box.text);
        return IDOK;
    });

    bool seen = false;
    // The editor is modal and the click below returns only once it has closed, so these steps are
    // queued first and run while it is open. ASSERT_NE leaves just the lambda; the seen flag lets
    // the test itself fail when no editor came up.
    QTimer::singleShot(0, [&] {
        auto* editor = dynamic_cast<CScheduleEditDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(editor, nullptr);
        seen = true;
        EXPECT_EQ(editor->windowTitle(), GbkToQString("日程安排与提醒"));
        EXPECT_EQ(editor->m_categoryList->currentIndex(), -1);
        EXPECT_EQ(editor->m_modeList->currentIndex(), -1);
        EXPECT_EQ(EditText(editor->m_startEdits[0]), "2026");
        EXPECT_EQ(EditText(editor->m_endEdits[2]), "10");
        EXPECT_EQ(editor->m_hourList->currentText(), "09");
        // With no category chosen this is refused with the one message in said, and the editor
        // stays open for the steps that follow.
        editor->OnOK();
        EXPECT_TRUE(editor->isVisible());

        editor->m_categoryList->setCurrentIndex(kBatchReminders);
        EXPECT_FALSE(editor->m_noteEdit->isEnabled());
        editor->m_modeList->setCurrentIndex(kBatchWeekly);
        EXPECT_EQ(editor->m_dateLabels[2]->text(), GbkToQString("星期几"));
        EXPECT_FALSE(editor->m_dateEdits[0]->isEnabled());
        editor->m_dateEdits[2]->setText("2");  // Tuesdays
        // The start keeps today's 10 March, so the Tuesdays up to the 24th are the 10th, 17th and
        // 24th.
        editor->m_endEdits[2]->setText("24");
        editor->m_hourList->setCurrentIndex(18);
        editor->m_promptEdit->setText("交周报");
        editor->OnOK();
    });
    QTest::mouseClick(panel.BatchAddButton(), Qt::LeftButton);
    SetPromptScript({});
    ASSERT_TRUE(seen);
    EXPECT_EQ(said, std::vector<std::string>{"您还没有选择安排与提醒类别."});
    EXPECT_EQ(book.GetReminderTimes(2026, 3, 10), "18:00:00");
    EXPECT_EQ(book.GetReminderTimes(2026, 3, 17), "18:00:00");
    EXPECT_EQ(book.GetReminderTimes(2026, 3, 24), "18:00:00");
    EXPECT_EQ(book.m_reminders.size(), 3u);
    EXPECT_EQ(store.saves, 1);
    // The panel shows the selected day's new reminder.
    EXPECT_EQ(panel.ReminderList()->GetCell(0, 0), "18:00:00");
}
