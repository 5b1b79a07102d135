/*
 * Carries out a menu command on a reminder and tells the caller whether its notice should go.
 * ApplyReminderCommand reads the reminder's time from its key and picks a branch by command
 * number. Moves and deletions change the book first and then redraw the day and the month grid;
 * questions, editing and program starts go through the host's callbacks.
 */
#include "calendar/reminder_notice_actions.h"

#include <cstdio>

namespace {

constexpr long long kMinute = 60, kHour = 3600, kDay = 86400;

BOOL MoveReminder(CScheduleBook& book, const std::string& key, const DateTime& when)
{
    const auto found = book.m_reminders.find(key);
    if (found == book.m_reminders.end()) return FALSE;
    // The key is made from the time, so a new time means a new key. The record is parsed before
    // the call, so the iterator is not needed once the book changes.
    book.MoveReminder(key, MakeReminderKey(when), ParseReminderRecord(found->second));
    book.ShowDay(when);
    book.FillMonthGrid(when);
    return TRUE;
}

}  // namespace

BOOL ApplyReminderCommand(CScheduleBook& book, const ReminderNotice& reminder, UINT command,
                          const ReminderActionHost& host)
{
    static constexpr long long kSnoozes[] = {5 * kMinute, 10 * kMinute, 30 * kMinute, kHour, 2 * kHour};
    static constexpr long long kLaterDays[] = {kDay, 7 * kDay};
    DateTime when;
    const BOOL readable = ParseReminderKey(reminder.key, &when);
    if (command >= ID_REMINDER_FIRST && command < ID_REMINDER_FIRST + 5) {
        if (!readable) return FALSE;
        // Snoozes count from now, not from the reminder's time: 33155 is index 2, 30 minutes from
        // now.
        return MoveReminder(book, reminder.key, AddSeconds(DateTime::Now(), kSnoozes[command - ID_REMINDER_FIRST]));
    }
    if (command == ID_REMINDER_FIRST + 5 || command == ID_REMINDER_FIRST + 6) {
        if (!readable) return FALSE;
        // These count from the reminder's own time and so keep its time of day: 33159 gives index
        // 1, seven days.
        return MoveReminder(book, reminder.key, AddSeconds(when, kLaterDays[command - ID_REMINDER_FIRST - 5]));
    }
    if (command == ID_REMINDER_CUSTOM) {
        const auto found = book.m_reminders.find(reminder.key);
        if (!readable || found == book.m_reminders.end() || !host.edit) return FALSE;
        ReminderRecord fields = ParseReminderRecord(found->second);
        char caption[64];
        std::snprintf(caption, sizeof caption, "日程提醒(%04d年%02d月%02d日)", when.year, when.month, when.day);
        DateTime edited = when;
        if (!host.edit(caption, edited, fields)) return FALSE;
        // The date comes from the key, so the editor can change the time of day and nothing else
        // of when.
        const DateTime moved{when.year, when.month, when.day, edited.hour, edited.minute, edited.second};
        book.MoveReminder(reminder.key, MakeReminderKey(moved), fields);
        book.ShowDay(moved);
        book.FillMonthGrid(moved);
        return TRUE;
    }
    if (command == ID_REMINDER_RUN) {
        // Running does not settle the reminder, so FALSE keeps its notice in the popup.
        if (host.run && !reminder.program.empty()) host.run(reminder.program, reminder.parameters);
        return FALSE;
    }
    if (command == ID_REMINDER_DELETE) {
        if (!readable) return FALSE;
        char question[160];
        std::snprintf(question, sizeof question,
                      "您是否真的要删除 %04d年%2d月%02d日 %02d时%02d分%02d秒 的日程提醒?", when.year, when.month,
                      when.day, when.hour, when.minute, when.second);
        // Without a confirm callback nothing is deleted.
        if (!host.confirm || !host.confirm(question)) return FALSE;
        book.DeleteReminder(when, TRUE);
        book.ShowDay(when);
        book.FillMonthGrid(when);
        return TRUE;
    }
    return FALSE;
}
