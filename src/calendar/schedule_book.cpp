/*
 * Keeps notes and reminders in maps keyed by day or by time, and passes each edit on to the store
 * when there is one. Reminder edits go through PutReminder, which writes the record, lets
 * ScheduleReminder settle its state and place it in the pending list, and marks its day in the
 * index. Whatever held the key before must leave the pending list first. LoadSchedule rebuilds the
 * tables from stored text and writes nothing back.
 */
#include "calendar/schedule_book.h"

#include "calendar/schedule_texts.h"
#include "common/string_helpers.h"

#include <algorithm>

namespace {

// Offset of the time in a reminder key; the characters before it belong to the day.
constexpr std::size_t kTimePartStart = 10;

// A key that names no real time counts as long past.
DateTime KeyTime(const std::string& key)
{
    DateTime when{0, 0, 0, 0, 0, 0};
    ParseReminderKey(key, &when);
    return when;
}

}  // namespace

void CScheduleBook::LoadSchedule(const TextMap& reminders, const TextMap& notes)
{
    m_notes = notes;
    m_reminders.clear();
    m_dayIndex.clear();
    m_pending.clear();
    for (const auto& [name, record] : reminders) {
        // Leading blanks are cut from stored names, so that lookups with keys from MakeReminderKey
        // can match.
        const std::size_t start = name.find_first_not_of(" \t\r\n\v\f");
        const std::string key = start == std::string::npos ? std::string() : name.substr(start);
        m_reminders[key] = record;
        ScheduleReminder(key);
        m_dayIndex[ReminderDayKey(key)] = record;
    }
}

void CScheduleBook::ScheduleReminder(const std::string& key)
{
    // Inserts without looking for the key in the list, so callers take it out beforehand, as
    // SetReminder and MoveReminder do. A time equal to now still counts as ahead.
    const auto found = m_reminders.find(key);
    if (found == m_reminders.end()) return;
    ReminderRecord record = ParseReminderRecord(found->second);
    const DateTime when = KeyTime(key);
    if (when < DateTime::Now()) {
        if (record.state == kReminderPending) {
            record.state = kReminderMissed;
            found->second = FormatReminderRecord(record);
        }
        return;
    }
    record.state = kReminderPending;
    found->second = FormatReminderRecord(record);
    // Latest first; a key of the same time as others goes after them.
    const auto later = std::find_if(m_pending.begin(), m_pending.end(),
                                    [&](const std::string& other) { return KeyTime(other) < when; });
    // Adding a second 12:00 to 18:00, 12:00, 09:00 stops at 09:00 and inserts before it. The next
    // reminder to fall due is therefore at the back.
    m_pending.insert(later, key);
}

void CScheduleBook::UnscheduleReminder(const std::string& key)
{
    std::erase(m_pending, key);
}

void CScheduleBook::SaveScheduleValue(const char* subKey, const std::string& name, const std::string& value,
                                      BOOL save)
{
    if (m_pStore != nullptr) m_pStore->SaveValue(subKey, name, value, save);
}

void CScheduleBook::DeleteScheduleValue(const char* subKey, const std::string& name, BOOL save)
{
    if (m_pStore != nullptr) m_pStore->DeleteValue(subKey, name, save);
}

void CScheduleBook::SaveSchedule()
{
    if (m_pStore != nullptr) m_pStore->SaveWhole();
}

std::string CScheduleBook::GetDayNote(int year, int month, int day) const
{
    const auto found = m_notes.find(MakeDayKey(year, month, day));
    return found != m_notes.end() ? found->second : std::string();
}

BOOL CScheduleBook::SetDayNote(int year, int month, int day, const std::string& text, BOOL save)
{
    const std::string note(TrimRightWhiteSpace(text));
    // Only trailing blanks are cut; leading ones stay in the stored note.
    if (note.empty()) return DeleteDayNote(year, month, day, save);
    const std::string key = MakeDayKey(year, month, day);
    m_notes[key] = note;
    SaveScheduleValue(kDayNotesKey, key, note, save);
    return TRUE;
}

BOOL CScheduleBook::DeleteDayNote(int year, int month, int day, BOOL save)
{
    const std::string key = MakeDayKey(year, month, day);
    m_notes.erase(key);
    DeleteScheduleValue(kDayNotesKey, key, save);
    return TRUE;
}

std::string CScheduleBook::GetReminderTimes(int year, int month, int day) const
{
    const std::string dayKey = MakeDayKey(year, month, day);
    std::string times;
    // Scans the whole table because the day index holds just one record for a day. The order of
    // the times is the map's key order.
    for (const auto& [key, record] : m_reminders) {
        if (ReminderDayKey(key) != dayKey) continue;
        if (!times.empty()) times += '|';
        times += key.substr(kTimePartStart);
    }
    return times;
}

BOOL CScheduleBook::GetReminder(const DateTime& when, ReminderRecord* out) const
{
    const auto found = m_reminders.find(MakeReminderKey(when));
    if (found == m_reminders.end()) return FALSE;
    *out = ParseReminderRecord(found->second);
    return TRUE;
}

BOOL CScheduleBook::SetReminder(const DateTime& when, const ReminderRecord& fields, BOOL save)
{
    const std::string key = MakeReminderKey(when);
    // The old entry goes first, otherwise PutReminder would list the key as pending a second time.
    m_reminders.erase(key);
    UnscheduleReminder(key);
    m_dayIndex.erase(ReminderDayKey(key));
    const std::string record = PutReminder(key, fields);
    // Deleted before it is saved; the other way round the new record would be lost. FALSE leaves
    // the write to the second call.
    DeleteScheduleValue(kRemindersKey, key, FALSE);
    SaveScheduleValue(kRemindersKey, key, record, save);
    return TRUE;
}

BOOL CScheduleBook::DeleteReminder(const DateTime& when, BOOL save)
{
    const std::string key = MakeReminderKey(when);
    TakeOutReminder(key);
    DeleteScheduleValue(kRemindersKey, key, save);
    return TRUE;
}

void CScheduleBook::MoveReminder(const std::string& oldKey, const std::string& newKey, const ReminderRecord& fields)
{
    TakeOutReminder(oldKey);
    // The new time may already belong to another reminder, whose pending entry must go before its
    // record is overwritten. When both keys are equal, deleting the old value before saving the
    // new one keeps the record.
    UnscheduleReminder(newKey);
    const std::string record = PutReminder(newKey, fields);
    DeleteScheduleValue(kRemindersKey, oldKey, FALSE);
    SaveScheduleValue(kRemindersKey, newKey, record, TRUE);
}

void CScheduleBook::MarkReminder(const std::string& key, int state)
{
    const auto found = m_reminders.find(key);
    if (found == m_reminders.end()) return;
    ReminderRecord record = ParseReminderRecord(found->second);
    // The pending list isn't touched here, so a caller setting another state has to unschedule the
    // key as well.
    record.state = state;
    found->second = FormatReminderRecord(record);
    SaveScheduleValue(kRemindersKey, key, found->second, TRUE);
}

void CScheduleBook::ShowDay(const DateTime& day) const
{
    if (m_view.showDay) m_view.showDay(day.year, day.month, day.day);
}

void CScheduleBook::FillMonthGrid(const DateTime& day) const
{
    if (m_view.fillMonthGrid) m_view.fillMonthGrid(day.year, day.month);
}

void CScheduleBook::TakeOutReminder(const std::string& key)
{
    m_reminders.erase(key);
    UnscheduleReminder(key);
    const std::string dayKey = ReminderDayKey(key);
    // Checked after the erase, or the reminder would find itself and its day would never leave the
    // index.
    if (!HasReminderOnDay(dayKey)) m_dayIndex.erase(dayKey);
}

std::string CScheduleBook::PutReminder(const std::string& key, ReminderRecord fields)
{
    fields.state = kReminderPending;
    const std::string record = FormatReminderRecord(fields);
    m_reminders[key] = record;
    // This may turn the table's copy to missed, while the returned record, which goes to the
    // store, still says pending. The next LoadSchedule settles it again.
    ScheduleReminder(key);
    m_dayIndex[ReminderDayKey(key)] = record;
    return record;
}

BOOL CScheduleBook::HasReminderOnDay(const std::string& dayKey) const
{
    return std::any_of(m_reminders.begin(), m_reminders.end(),
                       [&](const auto& entry) { return ReminderDayKey(entry.first) == dayKey; });
}
