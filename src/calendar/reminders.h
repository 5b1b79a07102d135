#pragma once
// The day planner's reminders as the notice popup acts on them: their keys ("YYYYMMDD##HH:MM:SS"),
// their records and the book that holds them with the days that have any and the ones still to fall
// due. Window-free; times are local and come from the platform clock, so tests drive them.
#include "platform/date_time.h"
#include "platform/win_types.h"

#include <functional>
#include <map>
#include <set>
#include <string>

constexpr int kReminderMissed = 1;
constexpr int kReminderPending = 2;

struct ReminderRecord {
    int showPrompt = 1;
    std::string prompt;
    int runProgram = 0;
    std::string program;     // made by the user; run with parameters as an argument list
    std::string parameters;
    int state = kReminderPending;  // 2 pending, 1 missed, any other value done
};

std::string MakeReminderKey(const DateTime& when);
// FALSE for a key that is not a reminder key of a real date and time.
BOOL ParseReminderKey(const std::string& key, DateTime* when);
// The six fields joined by "|@!*|"; a text with fewer fields gives the defaults for the missing ones.
ReminderRecord ParseReminderRecord(const std::string& text);
std::string FormatReminderRecord(const ReminderRecord& record);
// Calendar arithmetic on the wall clock: whole seconds forward or back.
DateTime AddSeconds(const DateTime& when, long long seconds);

class CReminderBook {
public:
    // Key to record text, as they are stored under "CLOCK_STR".
    std::map<std::string, std::string> m_reminders;
    // The days (first 8 characters of a key) that hold reminders, for the month grid's marks.
    std::set<std::string> m_dayIndex;
    // Keys waiting to fall due.
    std::set<std::string> m_pending;

    // A pending reminder already due becomes missed; a future one waits.
    void ScheduleReminder(const std::string& key);
    void UnscheduleReminder(const std::string& key);
    // The stored values; save TRUE writes the settings file as well. Without a store nothing is kept.
    void SaveScheduleValue(const std::string& key, const std::string& value, BOOL save);
    void DeleteScheduleValue(const std::string& key, BOOL save);
    // Called when a day's reminders changed, for the day view and the month grid.
    std::function<void(const DateTime& day)> m_onDayChanged;
    // Writes (value set) or deletes (value null) one stored value.
    std::function<void(const std::string& key, const std::string* value, BOOL save)> m_store;

    // Moves one reminder to another time: it keeps its fields and becomes pending again (missed when
    // that time is past). FALSE when the key is not in the book.
    BOOL Reschedule(const std::string& key, const DateTime& when);
    // Deletes the reminder of that time (also when the book no longer holds it): the stored value
    // goes, and the day's mark when no other reminder of that day is left.
    void Delete(const DateTime& when);

private:
    void Take(const std::string& key, BOOL save);
    void Put(const std::string& key, const std::string& record);
};
