/*
 * Works out which notes and reminders fall in a date range, makes display rows of them, and
 * carries out commands on such rows. Texts travel both ways: DateText and the time format write
 * what ReadListedDate and ReadListedTime later parse to find the entry again, so both sides must
 * keep the same format. Table keys that don't parse as a date are left out of the rows. Deletions
 * ask the host first and change the book only after a Yes.
 */
#include "calendar/schedule_list_rules.h"

#include "calendar/lunar_calendar.h"
#include "calendar/schedule_texts.h"
#include "common/string_helpers.h"

#include <algorithm>
#include <cstdio>

namespace {

std::string DateText(const DateTime& when)
{
    return FormatScheduleText("%04d-%02d-%02d", when.year, when.month, when.day);
}

// Keeps the day within its month: the 31st moved to April becomes the 30th. The former day is not
// remembered, so going back to a month of 31 days leaves the 30th.
void ClampDay(DateTime& when)
{
    when.day = std::clamp<int>(when.day, 1, GetMonthDays(when.year, when.month));
}

// Reads exactly count digits from position at; a text that ends early or holds another character
// gives false, with value then only partly read.
bool Digits(const std::string& text, std::size_t at, std::size_t count, int* value)
{
    *value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
        *value = *value * 10 + (text[i] - '0');
    }
    return true;
}

// A note key "YYYYMMDD" as a date, FALSE for any other key.
BOOL ReadDayKey(const std::string& key, DateTime* when)
{
    // Parsed into a local first, so the caller's date stays untouched on failure. The month is
    // checked before GetMonthDays is asked about it; "20240230" fails because day 30 is past the
    // 29 of that February.
    DateTime read;
    if (key.size() != 8 || !Digits(key, 0, 4, &read.year) || !Digits(key, 4, 2, &read.month) ||
        !Digits(key, 6, 2, &read.day) || read.month < 1 || read.month > 12 || read.day < 1 ||
        read.day > GetMonthDays(read.year, read.month))
        return FALSE;
    *when = read;
    return TRUE;
}

}  // namespace

// Only the dates of the arguments count; their times are replaced, so a to date given at 00:00:00
// still covers its whole day.
ScheduleListRange::ScheduleListRange(const DateTime& from, const DateTime& to)
    : m_from{from.year, from.month, from.day, 0, 0, 0}, m_to{to.year, to.month, to.day, 23, 59, 59}
{
}

void ScheduleListRange::SetFromYear(int year)
{
    m_from.year = year;
    ClampDay(m_from);
    // SetToYear holds the mirrored test, but by then both years are equal, so the two setters
    // don't call each other endlessly.
    if (m_from.year > m_to.year) SetToYear(m_from.year);
}

void ScheduleListRange::SetFromMonth(int month)
{
    m_from.month = month;
    ClampDay(m_from);
    // Months are compared only within one year: from November 2023 to March 2024 is in order
    // although 11 is greater than 3.
    if (m_from.year == m_to.year && m_from.month > m_to.month) SetToMonth(m_from.month);
}

void ScheduleListRange::SetFromDay(int day)
{
    m_from.day = day;
    ClampDay(m_from);
}

void ScheduleListRange::SetToYear(int year)
{
    m_to.year = year;
    ClampDay(m_to);
    if (m_from.year > m_to.year) SetFromYear(m_to.year);
}

void ScheduleListRange::SetToMonth(int month)
{
    m_to.month = month;
    ClampDay(m_to);
    if (m_from.year == m_to.year && m_from.month > m_to.month) SetFromMonth(m_to.month);
}

void ScheduleListRange::SetToDay(int day)
{
    m_to.day = day;
    ClampDay(m_to);
}

// Both ends belong to the range, so a note on the last day and a reminder at 23:59:59 of it are
// held.
bool ScheduleListRange::Holds(const DateTime& when) const
{
    return m_from <= when && when <= m_to;
}

std::vector<ScheduleListRow> ListedNotes(const CScheduleBook& book, const ScheduleListRange& range,
                                         const DateTime& today)
{
    // Note days are read without a time of day, so they are compared with today's midnight;
    // compared with the present moment, today's note would already count as past.
    const DateTime startOfToday{today.year, today.month, today.day, 0, 0, 0};
    std::vector<ScheduleListRow> rows;
    // The table runs by key, and a day key sorts as its date.
    for (const auto& [key, note] : book.m_notes) {
        DateTime day;
        if (!ReadDayKey(key, &day) || !range.Holds(day)) continue;
        rows.push_back({{DateText(day), note}, day < startOfToday ? RGB(0, 0, 0) : RGB(0, 0, 255)});
    }
    return rows;
}

std::vector<ScheduleListRow> ListedReminders(const CScheduleBook& book, const ScheduleListRange& range)
{
    std::vector<ScheduleListRow> rows;
    for (const auto& [key, value] : book.m_reminders) {
        DateTime when;
        // The range is tested before the record is parsed, so values outside it are not read at
        // all.
        if (!ParseReminderKey(key, &when) || !range.Holds(when)) continue;
        const ReminderRecord record = ParseReminderRecord(value);
        // Any state other than missed or pending is shown as already reminded, in black.
        const bool missed = record.state == kReminderMissed, pending = record.state == kReminderPending;
        rows.push_back(
            {{DateText(when), FormatScheduleText("%02d:%02d:%02d", when.hour, when.minute, when.second),
              missed    ? "未提醒"
              : pending ? "待提醒"
                        : "已提醒",
              record.text, record.program + " " + record.parameters},
             missed    ? RGB(255, 0, 0)
             : pending ? RGB(0, 0, 255)
                       : RGB(0, 0, 0)});
    }
    return rows;
}

BOOL ReadListedDate(const std::string& dateText, DateTime* when)
{
    // The length is checked first, which makes the fixed positions below valid. "2024-03-05" is
    // joined to "20240305" and then passes the same checks as a table key.
    if (dateText.size() != 10 || dateText[4] != '-' || dateText[7] != '-') return FALSE;
    return ReadDayKey(dateText.substr(0, 4) + dateText.substr(5, 2) + dateText.substr(8, 2), when);
}

BOOL ReadListedTime(const std::string& dateText, const std::string& timeText, DateTime* when)
{
    DateTime day;
    if (!ReadListedDate(dateText, &day)) return FALSE;
    return ReadRowTime(timeText, day.year, day.month, day.day, when);
}

BOOL ScheduleListCommands::EditNote(const std::string& dateText)
{
    DateTime day;
    // The editor opens only when the text names a date; a blank row ends here with FALSE.
    return ReadListedDate(dateText, &day) && EditNoteOfDay(m_book, m_host, day.year, day.month, day.day);
}

BOOL ScheduleListCommands::DeleteNote(const std::string& dateText)
{
    DateTime day;
    // Without a question function nothing is deleted; calling an empty std::function would throw.
    if (!ReadListedDate(dateText, &day) || !m_host.ask) return FALSE;
    if (!m_host.ask(FormatScheduleText("您是否真的要删除 %04d年%02d月%02d日 的安排与记事?", day.year,
                                       day.month, day.day),
                    ""))
        return FALSE;
    return m_book.DeleteDayNote(day.year, day.month, day.day, TRUE);
}

BOOL ScheduleListCommands::DeleteAllNotes(const std::vector<std::string>& dateTexts)
{
    std::vector<DateTime> days;
    for (const std::string& text : dateTexts) {
        DateTime day;
        // Stops instead of skipping, as the filled rows stand before the blank ones: 3 notes in 25
        // rows give 3 days, the number shown in the question.
        if (!ReadListedDate(text, &day)) break;
        days.push_back(day);
    }
    if (days.empty() || !m_host.ask ||
        !m_host.ask(
            FormatScheduleText("您是否真的要删除列表框中这 %d 条安排与记事?", static_cast<int>(days.size())),
            ""))
        return FALSE;
    // One whole write of a settings file, with the last.
    for (std::size_t i = 0; i < days.size(); ++i)
        m_book.DeleteDayNote(days[i].year, days[i].month, days[i].day, i + 1 == days.size() ? TRUE : FALSE);
    return TRUE;
}

BOOL ScheduleListCommands::EditReminder(const std::string& dateText, const std::string& timeText)
{
    DateTime when;
    return ReadListedTime(dateText, timeText, &when) && EditReminderAt(m_book, m_host, when);
}

// Date and time together name the reminder to the second, and the question shows all of it, since
// one day can hold several.
BOOL ScheduleListCommands::DeleteReminder(const std::string& dateText, const std::string& timeText)
{
    DateTime when;
    if (!ReadListedTime(dateText, timeText, &when) || !m_host.ask) return FALSE;
    if (!m_host.ask(FormatScheduleText("您是否真的要删除 %04d年%02d月%02d日 %02d时%02d分%02d秒 的提醒?",
                                       when.year, when.month, when.day, when.hour, when.minute, when.second),
                    ""))
        return FALSE;
    return m_book.DeleteReminder(when, TRUE);
}

BOOL ScheduleListCommands::DeleteAllReminders(
    const std::vector<std::pair<std::string, std::string>>& dateTimeTexts)
{
    std::vector<DateTime> times;
    for (const auto& [dateText, timeText] : dateTimeTexts) {
        DateTime when;
        if (!ReadListedTime(dateText, timeText, &when)) break;
        times.push_back(when);
    }
    if (times.empty() || !m_host.ask ||
        !m_host.ask(
            FormatScheduleText("您是否真的要删除列表框中这 %d 条提醒?", static_cast<int>(times.size())), ""))
        return FALSE;
    // Saving is left to the last removal, as for the notes: with 3 reminders the flags are FALSE,
    // FALSE, TRUE.
    for (std::size_t i = 0; i < times.size(); ++i)
        m_book.DeleteReminder(times[i], i + 1 == times.size() ? TRUE : FALSE);
    return TRUE;
}
