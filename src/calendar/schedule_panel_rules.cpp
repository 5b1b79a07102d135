/*
 * Works out what the schedule panel shows, without touching a window. ScheduleMonth holds the
 * displayed month, the selected day and the date last taken as today, and maps grid cells to days.
 * The free functions read the book and turn a day into cell contents, day text, reminder rows and
 * the folder caption. They keep no state, so callers ask again after the book changes. Most of
 * them expect a valid date; the checks on user input are in the panel.
 */
#include "calendar/schedule_panel_rules.h"

#include "calendar/lunar_calendar.h"
#include "calendar/schedule_texts.h"

#include <algorithm>
#include <cstdio>

namespace {

// Indexed by GetDayOfWeek, so Sunday has to stay first.
constexpr const char* kWeekdayNames[] = {"星期日", "星期一", "星期二", "星期三",
                                         "星期四", "星期五", "星期六"};
constexpr const char* kBaseCaption = "日程安排提醒";
// An array rather than a pointer, so that sizeof gives its length in bytes.
constexpr const char kFullWidthBlank[] = "　";

}  // namespace

// When the year is replaced by 2000, m_today still keeps the real date. The view then does not
// count as being on today, and FollowToday leaves it where it is.
ScheduleMonth::ScheduleMonth(const DateTime& today)
    : m_year(today.year), m_month(today.month), m_day(today.day), m_today(today)
{
    if (m_year < kScheduleFirstYear || m_year > kScheduleLastYear) m_year = 2000;
    ShowMonth(m_year, m_month);
}

// Does not check its arguments; callers pass a month from 1 to 12 in a supported year. The
// shortened day is not remembered: 31 January becomes 28 February in a common year, and going on
// to March keeps the 28th.
void ScheduleMonth::ShowMonth(int year, int month)
{
    m_year = year;
    m_month = month;
    m_day = std::min<int>(m_day, GetMonthDays(year, month));
}

// Call it after ShowMonth: with February displayed, a 31 meant for March would be ignored and the
// old day kept.
void ScheduleMonth::SelectDay(int day)
{
    if (day >= 1 && day <= GetMonthDays(m_year, m_month)) m_day = day;
}

BOOL ScheduleMonth::StepMonth(int delta)
{
    // January with delta 1 gives index -1, which becomes December of the year before; December
    // with delta -1 gives 12, which becomes January of the next.
    const int index = m_month - 1 - delta;
    if (index >= 0 && index <= 11) {
        ShowMonth(m_year, index + 1);
        return TRUE;
    }
    const int year = index < 0 ? m_year - 1 : m_year + 1;
    if (year < kScheduleFirstYear || year > kScheduleLastYear) return FALSE;
    ShowMonth(year, index < 0 ? 12 : 1);
    return TRUE;
}

int ScheduleMonth::FirstColumn() const
{
    return GetDayOfWeek(m_year, m_month, 1);
}

int ScheduleMonth::DayOfCell(int row, int column) const
{
    if (row < 0 || row >= kScheduleGridRows || column < 0 || column >= kScheduleGridColumns) return 0;
    // If the 1st falls on Wednesday, FirstColumn is 3: row 0, column 3 gives 1, column 2 gives 0
    // and so no day, and row 1, column 0 gives 7 - 3 + 1 = 5. Six rows are enough, as a 31-day
    // month starting on Saturday needs 6 + 31 = 37 of the 42 cells.
    const int day = kScheduleGridColumns * row + column - FirstColumn() + 1;
    return day >= 1 && day <= GetMonthDays(m_year, m_month) ? day : 0;
}

BOOL ScheduleMonth::FollowToday(const DateTime& now)
{
    if (now.year == m_today.year && now.month == m_today.month && now.day == m_today.day) return FALSE;
    // Has to be worked out before m_today is overwritten. The new date is recorded even if the
    // view stays, so one change of date is acted on once; a clock set back counts as a change too.
    const bool onToday = m_year == m_today.year && m_month == m_today.month && m_day == m_today.day;
    m_today = now;
    if (!onToday || now.year < kScheduleFirstYear || now.year > kScheduleLastYear) return FALSE;
    ShowMonth(now.year, now.month);
    SelectDay(now.day);
    return TRUE;
}

ScheduleDayCell MakeDayCell(const CScheduleBook& book, int year, int month, int day, int column)
{
    ScheduleDayCell cell;
    cell.textColour = column == 0 ? RGB(255, 0, 0) : column == 6 ? RGB(255, 0, 128) : RGB(0, 0, 0);
    const std::string key = MakeDayKey(year, month, day);
    // Looks the day up in the index instead of scanning the reminders, as this runs for every day
    // of the month when the grid is filled.
    if (book.m_dayIndex.count(key) != 0) {
        cell.leftIcon = IDI_REMINDER_MARK;
        cell.background = RGB(255, 255, 210);
    }
    BOOL isTerm = FALSE;
    const std::string label = GetDayLabel(year, month, day, &isTerm);
    const auto note = book.m_notes.find(key);
    if (note != book.m_notes.end()) {
        // The note's mark replaces the reminder's; the light-yellow background stays.
        cell.leftIcon = IDI_NOTE_MARK;
        cell.text =
            FormatScheduleText("%2d\n%s\n%s", day, label.c_str(), MakeOneLineText(note->second, 12).c_str());
    } else {
        cell.text = FormatScheduleText("%2d\n%s", day, label.c_str());
    }
    // Comes last so that it wins over the weekend colours: a solar term on a Sunday is blue, not
    // red.
    if (isTerm) cell.textColour = RGB(0, 0, 255);
    return cell;
}

// Both full forms put the hint on the fourth line; outside the lunar years the second and third
// are left empty by the three line breaks.
std::string FormatDayText(int year, int month, int day, BOOL full)
{
    if (!full) return FormatScheduleText("公元%d年%d月%d日", year, month, day);
    const char* weekday = kWeekdayNames[GetDayOfWeek(year, month, day)];
    // A stored reminder may name a day the lunar tables do not cover: that day shows without its
    // lunar date.
    if (year < kScheduleFirstYear || year > kScheduleLastYear)
        return FormatScheduleText("公元%d年%d月%d日 %s\n\n\n无记事内容[双击下面单元格增加]", year, month, day,
                                  weekday);
    WORD lunarYear = 0, lunarMonth = 0, lunarDay = 0;
    const int term = SolarToLunar(year, month, day, &lunarYear, &lunarMonth, &lunarDay);
    char yearText[32], monthText[32], dayText[32];
    FormatLunarYear(lunarYear, yearText);
    FormatLunarMonth(lunarMonth, monthText, TRUE);
    FormatLunarDay(lunarDay, dayText);
    std::string monthName = monthText;
    // Drops a leading full-width blank, which would leave a gap after the lunar label. The -1
    // leaves out the terminating zero, so exactly the blank's bytes go.
    if (monthName.starts_with(kFullWidthBlank)) monthName.erase(0, sizeof kFullWidthBlank - 1);
    return FormatScheduleText("公元%d年%d月%d日 %s\n%s 农历:%s%s\n%s\n无记事内容[双击下面单元格增加]", year,
                              month, day, weekday, yearText, monthName.c_str(), dayText, SolarTermName(term));
}

std::vector<ScheduleReminderRow> DayReminderRows(const CScheduleBook& book, int year, int month, int day)
{
    const std::string dayKey = MakeDayKey(year, month, day);
    // The table runs by key, so each group comes out by time.
    std::vector<ScheduleReminderRow> groups[3];
    int counted = 0;
    for (const auto& [key, value] : book.m_reminders) {
        // A key is the day, then "##", then the time. Without "##" find gives npos and the whole
        // key is compared, and such a reminder gets an empty time below.
        if (key.substr(0, key.find("##")) != dayKey) continue;
        ++counted;
        const ReminderRecord record = ParseReminderRecord(value);
        // This check also guards the indexing below: the three states are consecutive, and their
        // offset from kReminderMissed picks the name, the colour and the group. A further state
        // needs an entry in all three.
        if (record.state < kReminderMissed || record.state > kReminderDone) continue;
        static constexpr const char* kStates[] = {"未提醒", "待提醒", "已提醒"};
        static constexpr COLORREF kColours[] = {RGB(255, 0, 0), RGB(0, 0, 255), RGB(0, 128, 128)};
        const int group = record.state - kReminderMissed;
        const std::size_t hashes = key.find("##");
        groups[group].push_back({hashes == std::string::npos ? std::string() : key.substr(hashes + 2),
                                 kStates[group], record.text, record.program + " " + record.parameters,
                                 kColours[group]});
    }
    std::vector<ScheduleReminderRow> rows;
    for (auto& group : groups)
        rows.insert(rows.end(), group.begin(), group.end());
    // Adds a blank row for each reminder skipped over its state, so the size equals the day's
    // number of reminders: two pending, one done and one unknown give four rows, the last blank.
    rows.resize(counted);
    return rows;
}

// With both a note and reminders the note is cut to 6 instead of 10, which leaves room for the
// count. The inner parentheses are needed because two character pointers cannot be added; one side
// must become a std::string first.
std::string TodayFolderCaption(const std::string& note, int reminders)
{
    if (note.empty())
        return reminders > 0 ? kBaseCaption + FormatScheduleText(" - [今日%d条提醒]", reminders)
                             : kBaseCaption;
    if (reminders == 0) return kBaseCaption + ("-[今日记事]" + MakeOneLineText(note, 10));
    return kBaseCaption + ("-[记事]" + MakeOneLineText(note, 6)) + FormatScheduleText(" [%d提醒]", reminders);
}

int GridColumnWidth(int width, int shownScrollBarWidth)
{
    // 287 is 7 x 41. At 400 with a 17-pixel scroll bar the result is 383 / 7 = 54, and the 5
    // pixels left over stay unused.
    return width > 287 ? (width - shownScrollBarWidth) / kScheduleGridColumns : 41;
}
