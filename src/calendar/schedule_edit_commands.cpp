/*
 * Carries out the user's edits of one day's note and reminders: it asks or opens an editor through
 * the host's hooks, then changes the book. A missing editor or question hook counts as a refusal,
 * so nothing is changed without an answer. Reminder rows arrive as time text, which ReadRowTime
 * joins with the selected day to find the record. Commands return FALSE when they stop early, and
 * the confirmed deletions pass TRUE to have the store written.
 */
#include "calendar/schedule_edit_commands.h"

#include "calendar/schedule_texts.h"
#include "common/string_helpers.h"

#include <cstdio>

namespace {

constexpr const char* kPromptCaption = "提示";

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// *value is written even when it exceeds the limit: "75" with limit 59 stores 75 and returns
// false.
bool TwoDigits(const std::string& text, std::size_t at, int limit, int* value)
{
    if (text.size() < at + 2 || !IsDigit(text[at]) || !IsDigit(text[at + 1])) return false;
    *value = (text[at] - '0') * 10 + (text[at + 1] - '0');
    return *value <= limit;
}

}  // namespace

BOOL ReadRowTime(const std::string& timeText, int year, int month, int day, DateTime* when)
{
    const std::string text(TrimWhiteSpace(timeText));
    DateTime read{year, month, day, 0, 0, 0};
    // Needs exactly eight characters, as in "09:05:30", which gives 9, 5 and 30. The characters at
    // 2 and 5 aren't checked, so other separators pass. Reading into a local leaves *when
    // untouched on failure.
    if (text.size() != 8 || !TwoDigits(text, 0, 23, &read.hour) || !TwoDigits(text, 3, 59, &read.minute) ||
        !TwoDigits(text, 6, 59, &read.second))
        return FALSE;
    *when = read;
    return TRUE;
}

DateTime ScheduleEditCommands::SelectedDay() const
{
    return DateTime{m_month.Year(), m_month.Month(), m_month.SelectedDay(), 0, 0, 0};
}

BOOL EditNoteOfDay(CScheduleBook& book, const ScheduleEditHost& host, int year, int month, int day)
{
    if (!host.editNote) return FALSE;
    // The editor changes this copy in place, so a cancelled edit leaves the book as it was.
    std::string note = book.GetDayNote(year, month, day);
    if (!host.editNote(FormatScheduleText("日程安排与记事(%04d年%02d月%02d日)", year, month, day), note))
        return FALSE;
    // Blank text at either end left nothing: the note goes.
    if (TrimWhiteSpace(note).empty()) return book.DeleteDayNote(year, month, day, TRUE);
    return book.SetDayNote(year, month, day, note, TRUE);
}

BOOL EditReminderAt(CScheduleBook& book, const ScheduleEditHost& host, const DateTime& when)
{
    ReminderRecord fields;
    if (!book.GetReminder(when, &fields) || !host.editReminder) return FALSE;
    DateTime edited = when;
    if (!host.editReminder(
            FormatScheduleText("日程提醒(%04d年%02d月%02d日)", when.year, when.month, when.day), edited,
            fields))
        return FALSE;
    // Only the time is taken from the editor; the reminder stays on its day. One already standing
    // at the new time is replaced by MoveReminder without a question.
    const DateTime moved{when.year, when.month, when.day, edited.hour, edited.minute, edited.second};
    book.MoveReminder(MakeReminderKey(when), MakeReminderKey(moved), fields);
    return TRUE;
}

BOOL ScheduleEditCommands::EditDayNote(int day)
{
    return EditNoteOfDay(m_book, m_host, m_month.Year(), m_month.Month(), day);
}

BOOL ScheduleEditCommands::DeleteDayNote(int day)
{
    const int year = m_month.Year(), month = m_month.Month();
    const std::string note = m_book.GetDayNote(year, month, day);
    if (note.empty()) {
        if (m_host.inform)
            m_host.inform(FormatScheduleText("%04d年%02d月%02d日 这一天无记事内容.", year, month, day));
        return FALSE;
    }
    // The note is appended after formatting, so a percent sign in it stays plain text.
    const std::string question =
        FormatScheduleText("您是否真的要删除 %04d年%02d月%02d日 这一天的记事内容?\r\n记事内容为:\r\n", year,
                           month, day) +
        note;
    if (!m_host.ask || !m_host.ask(question, kPromptCaption)) return FALSE;
    return m_book.DeleteDayNote(year, month, day, TRUE);
}

BOOL ScheduleEditCommands::AddReminder()
{
    if (!m_host.editReminder) return FALSE;
    const DateTime now = DateTime::Now();
    DateTime when = SelectedDay();
    when.hour = now.hour, when.minute = now.minute, when.second = now.second;
    ReminderRecord fields{1, "", 1, "", "", kReminderPending};
    const std::string caption =
        FormatScheduleText("日程提醒(%04d年%02d月%02d日)", when.year, when.month, when.day);
    if (!m_host.editReminder(caption, when, fields)) return FALSE;
    // The day is read again once the editor closes, and only the time comes from when. A reminder
    // already at that second is replaced.
    const DateTime day = SelectedDay();
    return m_book.SetReminder({day.year, day.month, day.day, when.hour, when.minute, when.second}, fields,
                              TRUE);
}

BOOL ScheduleEditCommands::EditReminderRow(const std::string& timeText)
{
    // A blank row stands for a new reminder.
    if (TrimWhiteSpace(timeText).empty()) return AddReminder();
    const DateTime day = SelectedDay();
    DateTime when;
    return ReadRowTime(timeText, day.year, day.month, day.day, &when) && EditReminderAt(m_book, m_host, when);
}

BOOL ScheduleEditCommands::ModifyReminder(int row, const std::string& timeText)
{
    if (row < 0) {
        if (m_host.inform) m_host.inform("请在下面列表框中选择要修改的提醒记录。");
        return FALSE;
    }
    // Stopped here because EditReminderRow would take blank text as a wish to add a reminder.
    if (TrimWhiteSpace(timeText).empty()) {
        if (m_host.inform) m_host.inform("没有您要修改的提醒记录内容。");
        return FALSE;
    }
    return EditReminderRow(timeText);
}

BOOL ScheduleEditCommands::DeleteReminder(int row, const std::string& timeText)
{
    if (row < 0 || TrimWhiteSpace(timeText).empty()) {
        if (m_host.inform)
            m_host.inform(row < 0 ? "请在下面列表框中选择要删除的提醒记录。"
                                  : "没有您要删除的提醒记录内容。");
        return FALSE;
    }
    const DateTime day = SelectedDay();
    DateTime when;
    // Text that isn't a time ends the command without a message.
    if (!ReadRowTime(timeText, day.year, day.month, day.day, &when)) return FALSE;
    const std::string question =
        FormatScheduleText("您是否真的要删除 %04d年%2d月%02d日 %02d时%02d分%02d秒 的日程提醒?", when.year,
                           when.month, when.day, when.hour, when.minute, when.second);
    if (!m_host.ask || !m_host.ask(question, kPromptCaption)) return FALSE;
    return m_book.DeleteReminder(when, TRUE);
}

int ScheduleEditCommands::RemoveDayReminders(BOOL save)
{
    const DateTime day = SelectedDay();
    const std::string dayKey = MakeDayKey(day.year, day.month, day.day);
    // The times are gathered first because DeleteReminder erases from the map this loop walks,
    // which would invalidate its iterator.
    std::vector<DateTime> times;
    for (const auto& [key, record] : m_book.m_reminders) {
        DateTime when;
        if (ReminderDayKey(key) == dayKey && ParseReminderKey(key, &when)) times.push_back(when);
    }
    // With save TRUE and three reminders the calls pass FALSE, FALSE, TRUE, so a store that
    // rewrites a file does it once. With no reminders nothing reaches the store.
    for (std::size_t i = 0; i < times.size(); ++i)
        m_book.DeleteReminder(times[i], save && i + 1 == times.size() ? TRUE : FALSE);
    m_book.m_dayIndex.erase(dayKey);
    return static_cast<int>(times.size());
}

BOOL ScheduleEditCommands::DeleteDayReminders()
{
    const DateTime day = SelectedDay();
    if (!m_host.ask || !m_host.ask(FormatScheduleText("您是否真的要删除 %04d年%2d月%02d日 的全部日程提醒?",
                                                      day.year, day.month, day.day),
                                   ""))
        return FALSE;
    // The count is dropped, so a confirmed command returns TRUE even for a day without reminders.
    RemoveDayReminders(TRUE);
    return TRUE;
}

BOOL ScheduleEditCommands::DeleteDayAll()
{
    const DateTime day = SelectedDay();
    const std::string question = FormatScheduleText(
        "您是否真的要删除 %04d年%2d月%02d日 的记事内容和全部日程提醒?", day.year, day.month, day.day);
    if (!m_host.ask || !m_host.ask(question, "")) return FALSE;
    // Saved with TRUE on its own, since a day without reminders would cause no later write.
    if (!m_book.GetDayNote(day.year, day.month, day.day).empty())
        m_book.DeleteDayNote(day.year, day.month, day.day, TRUE);
    // One whole write of a settings file for all the reminders, after the last.
    RemoveDayReminders(TRUE);
    return TRUE;
}
