/*
 * Turns the text of a reminder notice into a key, parameters and program, and carries out a menu
 * command on the reminder with that key. ReminderNoticeExtra writes the form that
 * ReadReminderNotice takes apart. ApplyReminderCommand keeps no state: the book holds the
 * reminders, and the host's callbacks ask the question and start the program.
 */
#include "mainwnd/reminder_notice_actions.h"

#include <cstdio>

namespace {

constexpr char kReminderPrefix[] = "#DAYCLOCK:";
constexpr char kSeparator[] = "|@!*|";
constexpr long long kMinute = 60, kHour = 3600, kDay = 86400;

std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The search restarts at the beginning after each cut, so a copy formed by joining the two sides
// goes too. part must not be empty, or the loop would never end.
std::string WithoutAll(std::string text, const std::string& part)
{
    for (std::size_t at; (at = text.find(part)) != std::string::npos;) text.erase(at, part.size());
    return text;
}

}  // namespace

BOOL ReadReminderNotice(const std::string& link, const std::string& extra, ReminderNotice* reminder)
{
    if (extra.rfind(kReminderPrefix, 0) != 0) return FALSE;
    const std::size_t first = extra.find(kSeparator);
    if (first == std::string::npos) return FALSE;
    // sizeof counts the closing NUL, hence the 1 less. In "#DAYCLOCK:K|@!*|P|@!*|" first is 11,
    // start 16 and second 17, which leaves "P"; without a second separator the parameters run to
    // the end.
    const std::size_t start = first + sizeof kSeparator - 1;
    const std::size_t second = extra.find(kSeparator, start);
    reminder->key = WithoutAll(Trimmed(extra.substr(0, first)), kReminderPrefix);
    reminder->parameters = Trimmed(extra.substr(start, second == std::string::npos ? std::string::npos : second - start));
    reminder->program = link;
    return TRUE;
}

std::string ReminderNoticeExtra(const std::string& key, const std::string& parameters)
{
    return kReminderPrefix + key + kSeparator + parameters + kSeparator;
}

BOOL ApplyReminderCommand(CReminderBook& book, const ReminderNotice& reminder, UINT command,
                          const ReminderActionHost& host)
{
    static constexpr long long kSnoozes[] = {5 * kMinute, 10 * kMinute, 30 * kMinute, kHour, 2 * kHour};
    static constexpr long long kLaterDays[] = {kDay, 7 * kDay};
    DateTime when;
    const BOOL readable = ParseReminderKey(reminder.key, &when);
    if (command >= ID_REMINDER_FIRST && command < ID_REMINDER_FIRST + 5) {
        if (!readable) return FALSE;
        // Counted from now, not from the reminder's time: command 33155 takes index 2, 1800
        // seconds.
        return book.Reschedule(reminder.key, AddSeconds(DateTime::Now(), kSnoozes[command - ID_REMINDER_FIRST]));
    }
    if (command == ID_REMINDER_FIRST + 5 || command == ID_REMINDER_FIRST + 6) {
        if (!readable) return FALSE;
        // Counted from the reminder's own time, so 33159 takes index 1 and moves it by seven days.
        return book.Reschedule(reminder.key, AddSeconds(when, kLaterDays[command - ID_REMINDER_FIRST - 5]));
    }
    if (command == ID_REMINDER_RUN) {
        if (host.run && !reminder.program.empty()) host.run(reminder.program, reminder.parameters);
        return FALSE;
    }
    if (command == ID_REMINDER_DELETE) {
        if (!readable) return FALSE;
        char question[160];
        std::snprintf(question, sizeof question,
                      "您是否真的要删除 %04d年%2d月%02d日 %02d时%02d分%02d秒 的日程提醒?", when.year, when.month,
                      when.day, when.hour, when.minute, when.second);
        // A host without a confirm callback counts as a No, so nothing is deleted unasked.
        if (!host.confirm || !host.confirm(question)) return FALSE;
        book.Delete(when);
        return TRUE;
    }
    // ID_REMINDER_CUSTOM (33160) matches no branch and ends here too, leaving the book as it was.
    return FALSE;
}
