#pragma once
// The batch editor's rules, without windows: the form's checks with the message and the control to
// focus for each refusal, the days a mode and its dates name (solar or lunar, every year, month, week
// or day of a range), and the notes and reminders added to them in the book, saved once at the end.
#include "calendar/reminder_records.h"
#include "calendar/schedule_book.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Control ids of the batch editor's fields that a refusal focuses.
enum ScheduleBatchControl : int {
    IDC_BATCH_CATEGORY = 1127,
    IDC_BATCH_MODE = 1128,
    IDC_BATCH_YEAR = 1133,
    IDC_BATCH_MONTH = 1079,
    IDC_BATCH_DAY = 1080,
    IDC_BATCH_START_YEAR = 1134,
    IDC_BATCH_START_MONTH = 1135,
    IDC_BATCH_START_DAY = 1136,
    IDC_BATCH_END_YEAR = 1137,
    IDC_BATCH_END_MONTH = 1138,
    IDC_BATCH_END_DAY = 1139,
    IDC_BATCH_NOTE = 1118,
    IDC_BATCH_PROMPT_TEXT = 1119,
};

enum ScheduleBatchCategory : int { kBatchNotes = 0, kBatchReminders = 1, kBatchNotesAndReminders = 2 };
enum ScheduleBatchMode : int {
    kBatchSolarDate = 0,
    kBatchSolarYearly = 1,
    kBatchSolarMonthly = 2,
    kBatchLunarDate = 3,
    kBatchLunarYearly = 4,
    kBatchLunarMonthly = 5,
    kBatchWeekly = 6,
    kBatchDaily = 7,
};

// What the form holds; the date fields as typed (year, month, day), -1 for a list without a selection.
struct ScheduleBatchForm {
    int category = -1;
    int mode = -1;
    std::string date[3], start[3], end[3];
    std::string note;
    int hour = 0, minute = 0, second = 0;
    ReminderRecord fields{0, "", 0, "", "", kReminderPending};
};

struct ScheduleBatchRefusal {
    std::string message;
    int focus;
};

struct ScheduleBatchDay {
    int year, month, day;
};

// The labels of the date's three fields, which fields a mode uses and its hint; unchanged is set for a
// mode outside the lists, which only resets the labels.
struct ScheduleBatchLayout {
    const char* labels[3];
    bool date[3], start[3], end[3];
    const char* hint;
    bool unchanged;
};
ScheduleBatchLayout BatchModeLayout(int mode);

class ScheduleBatch {
public:
    // ask puts a Yes/No question; without it an existing reminder is replaced unasked.
    ScheduleBatch(CScheduleBook& book, std::function<bool(const std::string& question)> ask)
        : m_book(book), m_ask(std::move(ask))
    {
    }

    // Checks the whole form first; a refusal changes nothing. Otherwise the note and the reminder go to
    // every day the mode names and the store saves once. The days filled.
    std::optional<ScheduleBatchRefusal> Apply(const ScheduleBatchForm& form, std::vector<ScheduleBatchDay>* days = nullptr);

    // The new text goes before the day's old note; a blank text adds nothing.
    void AddDayNote(int year, int month, int day, const std::string& text);
    // An existing reminder of that time is kept when the question is answered No.
    void AddReminder(const DateTime& when, const ReminderRecord& fields, bool ask);

private:
    CScheduleBook& m_book;
    std::function<bool(const std::string&)> m_ask;
};

// The checks and the days of the form, without adding anything.
std::optional<ScheduleBatchRefusal> CollectBatchDays(const ScheduleBatchForm& form,
                                                     std::vector<ScheduleBatchDay>* days);
