#pragma once
// The schedule panel's editing commands, without windows: notes and reminders of the selected day
// made, edited and deleted through the editors and questions that the host puts up. Each command
// answers whether the tables changed, so that the panel shows the day and the month again.
#include "calendar/reminder_records.h"
#include "calendar/schedule_book.h"
#include "calendar/schedule_panel_rules.h"

#include <functional>
#include <string>

struct ScheduleEditHost {
    // The day-note editor with that caption over the note; false on cancel.
    std::function<bool(const std::string& caption, std::string& note)> editNote;
    // The reminder editor with that caption over the time and fields; false on cancel.
    std::function<bool(const std::string& caption, DateTime& when, ReminderRecord& fields)> editReminder;
    // A Yes/No question ("提示" or, when caption is empty, the program's own caption); true on Yes.
    std::function<bool(const std::string& text, const std::string& caption)> ask;
    std::function<void(const std::string& text)> inform;
};

class ScheduleEditCommands {
public:
    ScheduleEditCommands(CScheduleBook& book, const ScheduleMonth& month, ScheduleEditHost host)
        : m_book(book), m_month(month), m_host(std::move(host))
    {
    }

    // The note of a day of the displayed month in its editor; an emptied text deletes it.
    BOOL EditDayNote(int day);
    BOOL DeleteDayNote(int day);
    // A new reminder of the selected day, its time preset to now's time of day.
    BOOL AddReminder();
    // A row of the day's reminder list (its column 0): a blank row adds, a time edits that reminder.
    BOOL EditReminderRow(const std::string& timeText);
    // The buttons over the selected row (-1: none) of the reminder list.
    BOOL ModifyReminder(int row, const std::string& timeText);
    BOOL DeleteReminder(int row, const std::string& timeText);
    BOOL DeleteDayReminders();
    BOOL DeleteDayAll();

private:
    DateTime SelectedDay() const;
    // Removes every reminder of the selected day; the last removal passes save. The count removed.
    int RemoveDayReminders(BOOL save);

    CScheduleBook& m_book;
    const ScheduleMonth& m_month;
    ScheduleEditHost m_host;
};

// The day's note in the note editor; a text left blank deletes the note.
BOOL EditNoteOfDay(CScheduleBook& book, const ScheduleEditHost& host, int year, int month, int day);
// The reminder of that time in the reminder editor; it moves to the edited time of the same day.
// FALSE when there is none or the editor was cancelled.
BOOL EditReminderAt(CScheduleBook& book, const ScheduleEditHost& host, const DateTime& when);

// "HH:MM:SS" (characters 0-1, 3-4, 6-7) on the given day; FALSE for a text that names no time.
BOOL ReadRowTime(const std::string& timeText, int year, int month, int day, DateTime* when);
