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
#include <QTest>

namespace {

// The book and its panel, with the clock at now.
struct Planner {
    explicit Planner(std::int64_t now) : clock(0, now) { panel.OnInitDialog(); }
    ClockOverride clock;
    RecordingScheduleStore store;
    CScheduleBook book{&store};
    CSchedulePanelDlg panel{book, {}};
};

}  // namespace

TEST(DayPlanDlg, StoresTodaysNoteAndShowsTodayInThePanel)
{
    Planner planner(LocalSecondsOf(2026, 3, 10, 9, 0, 0));
    auto& [clock, store, book, panel] = planner;
    book.SetDayNote(2026, 3, 10, "交周报", TRUE);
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

// Open across midnight: an untouched window moves on to the new day; one the user typed in keeps its
// day, and OK files the note under the day its caption names.
TEST(DayPlanDlg, PastMidnightAnUntouchedWindowMovesOnAndTypedTextKeepsItsDay)
{
    Planner planner(LocalSecondsOf(2026, 3, 10, 23, 59, 0));
    auto& [clock, store, book, panel] = planner;
    book.SetDayNote(2026, 3, 11, "交周报", TRUE);

    CDayPlanDlg plan;
    plan.Open(&panel);
    clock.SetLocalUnixSeconds(LocalSecondsOf(2026, 3, 11, 0, 1, 0));
    plan.FollowTheClock();
    EXPECT_EQ(plan.windowTitle(), GbkToQString("日程安排与记事(2026年03月11日)"));
    EXPECT_EQ(TextBoxText(plan.m_noteEdit), "交周报");

    QTest::keyClicks(plan.m_noteEdit, "!");
    clock.SetLocalUnixSeconds(LocalSecondsOf(2026, 3, 12, 0, 1, 0));
    plan.FollowTheClock();
    EXPECT_EQ(plan.windowTitle(), GbkToQString("日程安排与记事(2026年03月11日)"));
    plan.OnOK();
    EXPECT_EQ(book.GetDayNote(2026, 3, 11), "交周报!");
    EXPECT_TRUE(book.GetDayNote(2026, 3, 12).empty());
}
