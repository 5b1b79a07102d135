#pragma once
// What the reminder menu of a notice does to its reminder (commands 33153 to 33162): snooze from now,
// the same time tomorrow or next week, run the reminder's program, delete. Window-free: the popup
// shows the menu and asks the question, this does the rest.
#include "calendar/reminders.h"
#include "platform/win_types.h"

#include <functional>
#include <string>

constexpr UINT ID_REMINDER_FIRST = 33153;
constexpr UINT ID_REMINDER_CUSTOM = 33160;
constexpr UINT ID_REMINDER_RUN = 33161;
constexpr UINT ID_REMINDER_DELETE = 33162;

// The reminder a notice names: "#DAYCLOCK:" key "|@!*|" parameters "|@!*|" in its extra text, the
// program as its link.
struct ReminderNotice {
    std::string key;
    std::string program;
    std::string parameters;
};
// FALSE for a notice that names no reminder (no "#DAYCLOCK:" at the start, or no separator).
BOOL ReadReminderNotice(const std::string& link, const std::string& extra, ReminderNotice* reminder);
// The extra text that names the reminder of that key.
std::string ReminderNoticeExtra(const std::string& key, const std::string& parameters);

struct ReminderActionHost {
    std::function<bool(const std::string& question)> confirm;  // Yes
    std::function<void(const std::string& program, const std::string& parameters)> run;
};

// Runs the command on the reminder of the book; TRUE when the reminder's notice is to leave the popup.
BOOL ApplyReminderCommand(CReminderBook& book, const ReminderNotice& reminder, UINT command,
                          const ReminderActionHost& host);
