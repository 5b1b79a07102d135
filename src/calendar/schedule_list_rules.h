#pragma once
// The rules of the list of notes and reminders ("记事与提醒"), without windows: the date range the
// user picks, the rows of the notes and reminders within it, and the commands on a selected row or
// on everything listed, through the editors and questions of a ScheduleEditHost.
#include "calendar/schedule_book.h"
#include "calendar/schedule_edit_commands.h"

#include <string>
#include <vector>

// From the first date at 00:00:00 to the second at 23:59:59.
class ScheduleListRange {
public:
    ScheduleListRange(const DateTime& from, const DateTime& to);

    // A changed year or month clamps that side's day to its month; a from side moved past the to side
    // takes the to side's year (or, within one year, its month) along, and the other way round.
    void SetFromYear(int year);
    void SetFromMonth(int month);
    void SetFromDay(int day);
    void SetToYear(int year);
    void SetToMonth(int month);
    void SetToDay(int day);

    DateTime From() const { return m_from; }
    DateTime To() const { return m_to; }
    bool Holds(const DateTime& when) const;

private:
    DateTime m_from;
    DateTime m_to;
};

struct ScheduleListRow {
    std::vector<std::string> cells;
    COLORREF textColour = RGB(0, 0, 255);
};

// The lists never show fewer rows than this; blank rows fill them.
inline constexpr int kScheduleListRows = 25;

// Notes by date: "%04d-%02d-%02d" and the text, black before today, blue from today on.
std::vector<ScheduleListRow> ListedNotes(const CScheduleBook& book, const ScheduleListRange& range,
                                         const DateTime& today);
// Reminders by time: date, time, state, prompt text, program and parameters; red missed, blue pending,
// black otherwise.
std::vector<ScheduleListRow> ListedReminders(const CScheduleBook& book, const ScheduleListRange& range);

// The date of a row's date text ("YYYY-MM-DD") and, for reminders, its time text ("HH:MM:SS"); FALSE
// for a row that names none (a blank row).
BOOL ReadListedDate(const std::string& dateText, DateTime* when);
BOOL ReadListedTime(const std::string& dateText, const std::string& timeText, DateTime* when);

class ScheduleListCommands {
public:
    ScheduleListCommands(CScheduleBook& book, ScheduleEditHost host) : m_book(book), m_host(std::move(host))
    {
    }

    BOOL EditNote(const std::string& dateText);
    BOOL DeleteNote(const std::string& dateText);
    // The notes of the leading rows that name a date.
    BOOL DeleteAllNotes(const std::vector<std::string>& dateTexts);
    BOOL EditReminder(const std::string& dateText, const std::string& timeText);
    BOOL DeleteReminder(const std::string& dateText, const std::string& timeText);
    BOOL DeleteAllReminders(const std::vector<std::pair<std::string, std::string>>& dateTimeTexts);

private:
    CScheduleBook& m_book;
    ScheduleEditHost m_host;
};
