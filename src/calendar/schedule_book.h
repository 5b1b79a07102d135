#pragma once
// The day planner's tables: the day notes, the reminders, the days that have reminders and the
// reminders still to fall due, with the operations that keep them and the store in step. Window-free:
// the schedule's owner gives it a store and tells it what to refresh when a day changes.
//
// Invariants: a key is in the pending list only while its record says pending, and at most once;
// every reminder's day is in the day index.
#include "calendar/reminder_records.h"
#include "platform/win_types.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

inline constexpr char kDayNotesKey[] = "PLAN_STR";
inline constexpr char kRemindersKey[] = "CLOCK_STR";

// Where the values live. save FALSE marks one of several changes whose last passes TRUE, so a store
// that rewrites a whole file does it once.
class ScheduleStore {
public:
    virtual ~ScheduleStore() = default;
    virtual void SaveValue(const char* subKey, const std::string& name, const std::string& value, BOOL save) = 0;
    virtual void DeleteValue(const char* subKey, const std::string& name, BOOL save) = 0;
    // After many changes written with save FALSE: a store that rewrites a whole file does it now.
    virtual void SaveWhole() {}
};

// What shows the schedule (the day view and the month grid); empty hooks are skipped.
struct ScheduleView {
    std::function<void(int year, int month, int day)> showDay;
    std::function<void(int year, int month)> fillMonthGrid;
};

class CScheduleBook {
public:
    using TextMap = std::map<std::string, std::string>;

    explicit CScheduleBook(ScheduleStore* store = nullptr) : m_pStore(store) {}

    TextMap m_notes;               // day key -> note text
    TextMap m_reminders;           // reminder key -> record
    TextMap m_dayIndex;            // day key -> the record of one reminder of that day
    std::vector<std::string> m_pending;  // keys of pending reminders, latest first
    ScheduleView m_view;

    // Empties the tables and fills them from the stored values: every reminder is settled by the
    // scheduling rule (a pending one already past becomes missed).
    void LoadSchedule(const TextMap& reminders, const TextMap& notes);

    // A pending reminder already past becomes missed and stays out of the list; one whose time lies
    // ahead becomes pending (whatever it was) and takes its place by time.
    void ScheduleReminder(const std::string& key);
    void UnscheduleReminder(const std::string& key);

    void SaveScheduleValue(const char* subKey, const std::string& name, const std::string& value, BOOL save);
    void DeleteScheduleValue(const char* subKey, const std::string& name, BOOL save);
    // The store saved whole once, after changes written with save FALSE.
    void SaveSchedule();

    std::string GetDayNote(int year, int month, int day) const;
    // Trailing blanks go; a text left empty deletes the note.
    BOOL SetDayNote(int year, int month, int day, const std::string& text, BOOL save);
    BOOL DeleteDayNote(int year, int month, int day, BOOL save);
    // The time parts of the day's reminders joined by "|", earliest first; "" when none.
    std::string GetReminderTimes(int year, int month, int day) const;
    // FALSE (and out untouched) when no reminder has that time.
    BOOL GetReminder(const DateTime& when, ReminderRecord* out) const;
    // Replaces any reminder of that time with fields (written pending).
    BOOL SetReminder(const DateTime& when, const ReminderRecord& fields, BOOL save);
    // The day leaves the day index only with its last reminder.
    BOOL DeleteReminder(const DateTime& when, BOOL save);
    // The reminder of oldKey goes to newKey with fields, pending again (missed when that time is past).
    void MoveReminder(const std::string& oldKey, const std::string& newKey, const ReminderRecord& fields);

    // Rewrites the reminder's state in the table and stores the record (save TRUE).
    void MarkReminder(const std::string& key, int state);

    void ShowDay(const DateTime& day) const;
    void FillMonthGrid(const DateTime& day) const;

private:
    // Takes the reminder out of the table and the pending list; its day stays marked while another
    // reminder of that day is left.
    void TakeOutReminder(const std::string& key);
    // Puts fields in under key as pending and schedules it; the record written is returned.
    std::string PutReminder(const std::string& key, ReminderRecord fields);
    BOOL HasReminderOnDay(const std::string& dayKey) const;

    ScheduleStore* m_pStore;
};
