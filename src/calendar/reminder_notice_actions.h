#pragma once
// What the reminder menu of a notice does to its reminder (commands 33153 to 33162): snooze from now,
// the same time tomorrow or next week, run the reminder's program, delete. Window-free: the popup
// shows the menu and asks the question, this does the rest on the schedule's tables.
#include "calendar/reminder_link.h"
#include "calendar/schedule_book.h"
#include "platform/win_types.h"

#include <functional>
#include <string>

constexpr UINT ID_REMINDER_FIRST = 33153;
constexpr UINT ID_REMINDER_CUSTOM = 33160;
constexpr UINT ID_REMINDER_RUN = 33161;
constexpr UINT ID_REMINDER_DELETE = 33162;

struct ReminderActionHost {
    std::function<bool(const std::string& question)> confirm;  // Yes
    std::function<void(const std::string& program, const std::string& parameters)> run;
    // The reminder editor under the caption, preset with the time and fields; OK: true, with the
    // edited time of day and fields.
    std::function<bool(const std::string& caption, DateTime& when, ReminderRecord& fields)> edit;
};

// Runs the command on the reminder; TRUE when the reminder's notice is to leave the popup. "自定义再提醒"
// moves it to the edited time of its day with the edited fields. A moved
// reminder keeps its fields and becomes pending at the new time (missed when that is past); one no
// longer in the tables is not moved, while deleting still removes its stored value.
BOOL ApplyReminderCommand(CScheduleBook& book, const ReminderNotice& reminder, UINT command,
                          const ReminderActionHost& host);
