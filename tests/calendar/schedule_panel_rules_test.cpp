// The schedule panel's rules: the month grid's days and cells, the month selectors' steps, the day
// view's texts and reminder rows, the folder caption and the panel's sizes.
#include "calendar/schedule_panel_rules.h"

#include "calendar/schedule_texts.h"
#include "controls/folder_main_width.h"

#include <gtest/gtest.h>

namespace {

// Checks the panel's rules as plain functions and values, with no window. ScheduleMonth holds the
// shown month and its selected day and maps grid cells to days; the other rules turn a book's
// notes and reminders into cells, rows and captions. The helpers below reduce a month to its
// outline and put reminders straight into the book's tables. Expected texts and colours are
// written out, so a change of wording or colour in the rules has to be repeated here.
ScheduleMonth MonthOf(int year, int month, int day = 1)
{
    return ScheduleMonth(DateTime{year, month, day, 12, 0, 0});
}

// The rows the month's days reach, and the columns of row 0 that hold a day.
std::pair<int, std::string> GridShape(const ScheduleMonth& month)
{
    // Remains -1 if no cell holds a day, which no expected shape matches.
    int lastRow = -1;
    std::string firstRow;
    for (int row = 0; row < kScheduleGridRows; ++row) {
        for (int column = 0; column < kScheduleGridColumns; ++column) {
            // Day 0 stands for a cell outside the month.
            const int day = month.DayOfCell(row, column);
            if (day != 0) lastRow = row;
            if (row == 0) firstRow += day != 0 ? 'x' : '.';
        }
    }
    return {lastRow, firstRow};
}

// Fills both tables, as the rules may read either. The day index keeps the record added last for a
// day, while m_reminders keeps them all by full key.
void AddReminder(CScheduleBook& book, const std::string& key, const std::string& text, int state)
{
    ReminderRecord record;
    record.text = text;
    record.program = "/usr/bin/true";
    record.parameters = "-x";
    record.state = state;
    book.m_reminders[key] = FormatReminderRecord(record);
    book.m_dayIndex[ReminderDayKey(key)] = book.m_reminders[key];
}

}  // namespace

TEST(SchedulePanelRules, GridDays)
{
    // 2026-08-01 is a Saturday, 2027-01-01 a Friday, 2009-02-01 a Sunday.
    EXPECT_EQ(GridShape(MonthOf(2026, 8)), std::make_pair(5, std::string("......x")));
    // Five empty cells and 31 days make 36, one more than five rows of seven, so the 31st falls in
    // row 5.
    EXPECT_EQ(GridShape(MonthOf(2027, 1)), std::make_pair(5, std::string(".....xx")));
    // 28 days from a Sunday fill rows 0 to 3 exactly, and rows 4 and 5 stay empty.
    EXPECT_EQ(GridShape(MonthOf(2009, 2)), std::make_pair(3, std::string("xxxxxxx")));
    const ScheduleMonth february = MonthOf(2009, 2);
    EXPECT_EQ(february.DayOfCell(3, 6), 28);
    EXPECT_EQ(february.DayOfCell(4, 0), 0);
    // Positions off the grid give 0 like an empty cell, so a caller needs no range check of its
    // own.
    EXPECT_EQ(february.DayOfCell(-1, 0), 0);
    EXPECT_EQ(february.DayOfCell(0, 7), 0);
}

TEST(SchedulePanelRules, MonthSelectionKeepsTheDayWithinTheMonth)
{
    ScheduleMonth month = MonthOf(2024, 1, 31);
    month.ShowMonth(2024, 2);
    EXPECT_EQ(month.SelectedDay(), 29);
    month.ShowMonth(2025, 2);
    EXPECT_EQ(month.SelectedDay(), 28);
    month.SelectDay(30);  // not a day of the month: ignored
    EXPECT_EQ(month.SelectedDay(), 28);

    // The up-down control: index minus delta, across the years, never past 1901 or 2050.
    ScheduleMonth step = MonthOf(2026, 12, 15);
    // The sign is reversed: December is index 11, and 11 minus -1 is 12, which runs over into
    // January of the next year.
    EXPECT_TRUE(step.StepMonth(-1));
    EXPECT_EQ(std::make_pair(step.Year(), step.Month()), std::make_pair(2027, 1));
    EXPECT_TRUE(step.StepMonth(1));
    EXPECT_EQ(std::make_pair(step.Year(), step.Month()), std::make_pair(2026, 12));
    EXPECT_TRUE(step.StepMonth(1));
    EXPECT_EQ(std::make_pair(step.Year(), step.Month()), std::make_pair(2026, 11));

    ScheduleMonth last = MonthOf(2050, 12);
    // A refused step returns false and leaves year and month as they were.
    EXPECT_FALSE(last.StepMonth(-1));
    EXPECT_EQ(std::make_pair(last.Year(), last.Month()), std::make_pair(2050, 12));
    ScheduleMonth first = MonthOf(1901, 1);
    EXPECT_FALSE(first.StepMonth(1));
    EXPECT_EQ(std::make_pair(first.Year(), first.Month()), std::make_pair(1901, 1));

    // A clock outside the calendar's years starts at 2000.
    EXPECT_EQ(MonthOf(2070, 5).Year(), 2000);
}

TEST(SchedulePanelRules, DayCells)
{
    CScheduleBook book;
    // The line break becomes one blank. In GBK the joined note has 15 bytes, of which 11 are kept
    // and two dots added.
    book.m_notes[MakeDayKey(2008, 12, 6)] = "交周报\r\n下午开会";
    AddReminder(book, "20081206##09:00:00", "a", kReminderPending);
    book.m_notes[MakeDayKey(2008, 12, 8)] = "短记事";
    AddReminder(book, "20081209##09:00:00", "b", kReminderPending);

    // The column is passed beside the day because it decides the weekend colour: 0 is Sunday and
    // red, 6 is Saturday and pink. It must agree with the real weekday for a case to make sense.
    struct Case {
        int day, column;
        const char* text;
        COLORREF background, textColour;
        UINT icon;
    };
    const Case cases[] = {
        // a note and a reminder: the note's mark on the reminder's background; the note cut to one line
        {6, 6, " 6\n初九\n交周报 下午..", RGB(255, 255, 210), RGB(255, 0, 128), IDI_NOTE_MARK},
        {8, 1, " 8\n十一\n短记事", RGB(255, 255, 255), RGB(0, 0, 0), IDI_NOTE_MARK},  // short: whole
        {9, 2, " 9\n十二", RGB(255, 255, 210), RGB(0, 0, 0), IDI_REMINDER_MARK},
        {7, 0, " 7\n大雪", RGB(255, 255, 255), RGB(0, 0, 255), 0},  // a term day on Sunday: blue
        {14, 0, "14\n十七", RGB(255, 255, 255), RGB(255, 0, 0), 0},
        {27, 6, "27\n十二月", RGB(255, 255, 255), RGB(255, 0, 128), 0},  // the first of a lunar month
    };
    for (const Case& c : cases) {
        const ScheduleDayCell cell = MakeDayCell(book, 2008, 12, c.day, c.column);
        EXPECT_EQ(cell.text, c.text) << c.day;
        EXPECT_EQ(cell.background, c.background) << c.day;
        EXPECT_EQ(cell.textColour, c.textColour) << c.day;
        EXPECT_EQ(cell.leftIcon, c.icon) << c.day;
    }
}

TEST(SchedulePanelRules, DayTexts)
{
    EXPECT_EQ(FormatDayText(2008, 12, 6, FALSE), "公元2008年12月6日");
    // The third line is kept for a solar term and stays empty without one, so the note's text
    // starts on the fourth line either way.
    EXPECT_EQ(FormatDayText(2008, 12, 6, TRUE),
              "公元2008年12月6日 星期六\n戊子 鼠年 农历:十一月初九\n\n无记事内容[双击下面单元格增加]");
    EXPECT_EQ(FormatDayText(2008, 12, 21, TRUE),
              "公元2008年12月21日 星期日\n戊子 鼠年 农历:十一月廿四\n冬至\n无记事内容[双击下面单元格增加]");
    // A stored reminder's day past the lunar tables.
    EXPECT_EQ(FormatDayText(1899, 12, 31, TRUE),
              "公元1899年12月31日 星期日\n\n\n无记事内容[双击下面单元格增加]");
    // The short month name loses its full-width blank.
    EXPECT_EQ(FormatDayText(2009, 1, 26, TRUE),
              "公元2009年1月26日 星期一\n己丑 牛年 农历:正月初一\n\n无记事内容[双击下面单元格增加]");
}

TEST(SchedulePanelRules, ReminderRowsGoMissedPendingDoneEachByTime)
{
    // The reminders are added out of order, so the expected order can come neither from insertion
    // nor from time alone.
    CScheduleBook book;
    AddReminder(book, "20260315##18:00:00", "done late", kReminderDone);
    AddReminder(book, "20260315##08:00:00", "done early", kReminderDone);
    AddReminder(book, "20260315##12:00:00", "pending", kReminderPending);
    AddReminder(book, "20260315##23:00:00", "missed late", kReminderMissed);
    AddReminder(book, "20260315##07:00:00", "missed early", kReminderMissed);
    // A state outside the three known ones. At 06:00 it would lead the list by time, yet it must
    // not push a known row down.
    AddReminder(book, "20260315##06:00:00", "unknown", 7);
    AddReminder(book, "20260316##06:00:00", "next day", kReminderPending);

    const std::vector<ScheduleReminderRow> rows = DayReminderRows(book, 2026, 3, 15);
    // Six rows for the 15th: the five known ones and the unknown one. The reminder of the 16th is
    // left out.
    ASSERT_EQ(rows.size(), 6u);
    const std::pair<const char*, const char*> expected[] = {
        {"07:00:00", "missed early"}, {"23:00:00", "missed late"}, {"12:00:00", "pending"},
        {"08:00:00", "done early"},   {"18:00:00", "done late"},
    };
    // Goes over the five known rows; the sixth is checked by itself below.
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(rows[i].time, expected[i].first) << i;
        EXPECT_EQ(rows[i].prompt, expected[i].second) << i;
        EXPECT_EQ(rows[i].program, "/usr/bin/true -x") << i;
    }
    EXPECT_EQ(rows[0].state, "未提醒");
    EXPECT_EQ(rows[0].textColour, RGB(255, 0, 0));
    EXPECT_EQ(rows[2].state, "待提醒");
    EXPECT_EQ(rows[2].textColour, RGB(0, 0, 255));
    EXPECT_EQ(rows[3].state, "已提醒");
    EXPECT_EQ(rows[3].textColour, RGB(0, 128, 128));
    EXPECT_TRUE(rows[5].time.empty());  // counted, left blank at the end

    CScheduleBook busy;
    for (int hour = 0; hour < 12; ++hour)
        AddReminder(busy, MakeReminderKey(2026, 3, 15, hour, 0, 0), "r", kReminderPending);
    // The rows grow with the day's reminders and are not cut at a fixed number.
    EXPECT_EQ(DayReminderRows(busy, 2026, 3, 15).size(), 12u);
    EXPECT_TRUE(DayReminderRows(busy, 2026, 3, 16).empty());
}

TEST(SchedulePanelRules, FolderCaption)
{
    EXPECT_EQ(TodayFolderCaption("", 0), "日程安排提醒");
    EXPECT_EQ(TodayFolderCaption("", 3), "日程安排提醒 - [今日3条提醒]");
    EXPECT_EQ(TodayFolderCaption("交周报\n下午开会", 0), "日程安排提醒-[今日记事]交周报 下..");
    // With a reminder count behind it the note gets less room: four bytes of text and the dots
    // here, against nine bytes and the dots above.
    EXPECT_EQ(TodayFolderCaption("交周报\n下午开会", 2), "日程安排提醒-[记事]交周.. [2提醒]");
}

TEST(SchedulePanelRules, Sizes)
{
    // A seventh of 250 is 35, below the least width of 41. From 287, which is 7 times 41, the
    // width follows the grid.
    EXPECT_EQ(GridColumnWidth(250, 0), 41);
    EXPECT_EQ(GridColumnWidth(287, 0), 41);
    EXPECT_EQ(GridColumnWidth(350, 0), 50);
    // The second argument is taken off before dividing: 350 minus 14 is 336, a seventh of which is
    // 48.
    EXPECT_EQ(GridColumnWidth(350, 14), 48);

    // Starts at a value the function does not give, so the check proves that side was written.
    int side = -1;
    const RECT kept = WidenedMainRect(RECT{100, 50, 360, 600}, 1280, &side);
    EXPECT_EQ(side, 1);
    EXPECT_EQ(kept.left, 100);
    EXPECT_EQ(kept.right, 100 + kFolderMainWidth);
    // Further right the window keeps its right edge of 1260 and grows to the left, reported as
    // side 0.
    const RECT moved = WidenedMainRect(RECT{1000, 50, 1260, 600}, 1280, &side);
    EXPECT_EQ(side, 0);
    EXPECT_EQ(moved.right, 1260);
    EXPECT_EQ(moved.left, 1260 - kFolderMainWidth);
}
