// The day plan: today's note shown, stored on OK (a blank one deleted), today shown in the schedule
// panel; Cancel only hides it.
#include "calendar/day_plan_dlg.h"

#include "calendar/schedule_panel_dlg.h"
#include "calendar/schedule_texts.h"
#include "controls/dialog_fields.h"
#include "controls/multiline_list.h"
#include "platform/clock.h"
#include "platform/text_encoding.h"
#include "support/recording_schedule_store.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>

TEST(DayPlanDlg, StoresTodaysNoteAndShowsTodayInThePanel)
{
    ClockOverride clock(0, LocalSecondsOf(2026, 3, 10, 9, 0, 0));
    RecordingScheduleStore store;
    CScheduleBook book(&store);
    book.SetDayNote(2026, 3, 10, "交周报", TRUE);
    CSchedulePanelDlg panel(book, {});
    panel.OnInitDialog();
    panel.GoToDate(2026, 5, 1);

    CDayPlanDlg plan;
    plan.Open(&panel);
    EXPECT_TRUE(plan.isVisible());
    EXPECT_EQ(plan.windowTitle(), GbkToQString("日程安排与记事(2026年03月10日)"));
    EXPECT_EQ(TextBoxText(plan.m_noteEdit), "交周报");

    // Opened again while it shows: the typed text stays.
    SetTextBoxText(plan.m_noteEdit, "交周报\r\n下午开会");
    plan.Open(&panel);
    plan.OnOK();
    EXPECT_FALSE(plan.isVisible());
    EXPECT_EQ(book.GetDayNote(2026, 3, 10), "交周报\r\n下午开会");
    EXPECT_EQ(store.values["PLAN_STR"]["20260310"], "交周报\r\n下午开会");
    EXPECT_EQ(std::make_pair(panel.Month().Year(), panel.Month().Month()), std::make_pair(2026, 3));
    EXPECT_EQ(panel.NoteBox()->GetCell(1, 0), "交周报\r\n下午开会");

    plan.Open(&panel);
    SetTextBoxText(plan.m_noteEdit, " \r\n ");
    plan.OnOK();
    EXPECT_TRUE(book.GetDayNote(2026, 3, 10).empty());
    EXPECT_EQ(store.values["PLAN_STR"].count("20260310"), 0u);

    plan.Open(&panel);
    SetTextBoxText(plan.m_noteEdit, "不存");
    plan.reject();
    EXPECT_FALSE(plan.isVisible());
    EXPECT_TRUE(book.GetDayNote(2026, 3, 10).empty());
}
