#pragma once
// The schedule panel's rules that need no window: which month is shown and which day is selected, the
// day of each cell of the 6 x 7 month grid and how a day cell looks, the texts of the day view, the
// rows of the day's reminders, the schedule folder's caption and the panel's sizes.
#include "calendar/schedule_book.h"
#include "platform/win_types.h"

#include <string>
#include <vector>

inline constexpr UINT IDI_NOTE_MARK = 257;
inline constexpr UINT IDI_REMINDER_MARK = 258;
inline constexpr int kScheduleFirstYear = 1901;
inline constexpr int kScheduleLastYear = 2050;
inline constexpr int kScheduleGridRows = 6;
inline constexpr int kScheduleGridColumns = 7;

struct ScheduleDayCell {
    std::string text;
    COLORREF background = RGB(255, 255, 255);
    COLORREF textColour = RGB(0, 0, 0);
    UINT leftIcon = 0;
};

struct ScheduleReminderRow {
    std::string time;   // "HH:MM:SS"; empty on a row of a reminder in no known state
    std::string state;  // "未提醒", "待提醒", "已提醒"
    std::string prompt;
    std::string program;  // the program and its parameters
    COLORREF textColour = RGB(0, 0, 255);
};

// The displayed month and the selected day.
class ScheduleMonth {
public:
    // Today's month and day; a year outside the calendar's range becomes 2000.
    explicit ScheduleMonth(const DateTime& today);

    int Year() const { return m_year; }
    int Month() const { return m_month; }
    int SelectedDay() const { return m_day; }

    // Makes that month the displayed one; a selected day past its end becomes its last day.
    void ShowMonth(int year, int month);
    // Only days of the displayed month are taken.
    void SelectDay(int day);
    // The up-down control: the month index (month - 1) minus delta, into the year before or after at
    // the ends. FALSE, nothing changed, past 1901 or 2050.
    BOOL StepMonth(int delta);

    // 0 Sunday .. 6 Saturday: the column of the 1st.
    int FirstColumn() const;
    // The day a cell holds, 0 when none.
    int DayOfCell(int row, int column) const;

    // The clock's date now. Once it is past the day this month took as today, a view still on that
    // day moves on to the new today (a view the user moved elsewhere stays). TRUE when the view moved.
    BOOL FollowToday(const DateTime& now);

private:
    int m_year;
    int m_month;
    int m_day;
    DateTime m_today;
};

// A day cell of the grid in that column (0 Sunday .. 6 Saturday).
ScheduleDayCell MakeDayCell(const CScheduleBook& book, int year, int month, int day, int column);

// full FALSE: "公元2008年12月6日"; full TRUE: that, the weekday, the lunar year, month and day, the solar
// term and the note-box hint, on four lines (the lunar ones blank outside 1901 to 2050).
std::string FormatDayText(int year, int month, int day, BOOL full);

// One row per reminder of the day: the missed ones first, then the pending, then the done ones, each by
// time; rows of reminders in any other state stay blank at the end.
std::vector<ScheduleReminderRow> DayReminderRows(const CScheduleBook& book, int year, int month, int day);

// The schedule folder's caption for today's note (empty: none) and today's number of reminders.
std::string TodayFolderCaption(const std::string& note, int reminders);

// The width of each grid column for a grid width W: at most 287 pixels keep 41; else the width less
// the shown scroll bar, by 7.
int GridColumnWidth(int width, int shownScrollBarWidth);
