/*
 * Keeps a book of reminders whose records, marked days, pending keys and outside store must agree.
 * Put enters a key and Take removes it; a move is Take followed by Put, and a deletion is Take
 * followed by the day callback. ScheduleReminder decides from the record's state and the clock
 * whether a key waits or turns missed, so the record has to be in the table first. The free
 * functions convert keys and records to text and back.
 */
#include "calendar/reminders.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

constexpr char kFieldSeparator[] = "|@!*|";
constexpr std::size_t kDayKeyLength = 8;

// Gives at least one field, an empty one for an empty text, and sets no upper limit; the record
// parser ignores what follows the sixth.
std::vector<std::string> SplitFields(const std::string& text)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t found = text.find(kFieldSeparator, start);
        fields.push_back(text.substr(start, found == std::string::npos ? std::string::npos : found - start));
        if (found == std::string::npos) return fields;
        start = found + sizeof kFieldSeparator - 1;
    }
}

std::tm CalendarFields(const DateTime& when)
{
    std::tm fields{};
    fields.tm_year = when.year - 1900;
    fields.tm_mon = when.month - 1;
    fields.tm_mday = when.day;
    fields.tm_hour = when.hour;
    fields.tm_min = when.minute;
    fields.tm_sec = when.second;
    return fields;
}

}  // namespace

std::string MakeReminderKey(const DateTime& when)
{
    char key[32];
    std::snprintf(key, sizeof key, "%04d%02d%02d##%02d:%02d:%02d", when.year, when.month, when.day, when.hour,
                  when.minute, when.second);
    return key;
}

BOOL ParseReminderKey(const std::string& key, DateTime* when)
{
    DateTime parsed;
    // Catches trailing characters: "20240305##08:30:00x" fills seven values instead of six and is
    // refused.
    char tail = 0;
    if (std::sscanf(key.c_str(), "%4d%2d%2d##%2d:%2d:%2d%c", &parsed.year, &parsed.month, &parsed.day, &parsed.hour,
                    &parsed.minute, &parsed.second, &tail) != 6)
        return FALSE;
    // A key of a date that does not exist (30 February) does not come back the same.
    if (parsed.hour > 23 || parsed.minute > 59 || parsed.second > 59 || AddSeconds(parsed, 0) != parsed)
        return FALSE;
    *when = parsed;
    return TRUE;
}

ReminderRecord ParseReminderRecord(const std::string& text)
{
    const std::vector<std::string> fields = SplitFields(text);
    const auto field = [&](std::size_t i) { return i < fields.size() ? fields[i] : std::string(); };
    // A missing or empty number takes the default, but text that is not a number reads as 0. An
    // empty record thus gives showPrompt 1, runProgram 0 and state 2.
    const auto number = [&](std::size_t i, int otherwise) {
        return i < fields.size() && !fields[i].empty() ? std::atoi(fields[i].c_str()) : otherwise;
    };
    ReminderRecord record;
    record.showPrompt = number(0, 1);
    record.prompt = field(1);
    record.runProgram = number(2, 0);
    record.program = field(3);
    record.parameters = field(4);
    record.state = number(5, kReminderPending);
    return record;
}

std::string FormatReminderRecord(const ReminderRecord& record)
{
    const std::string separator = kFieldSeparator;
    return std::to_string(record.showPrompt) + separator + record.prompt + separator +
           std::to_string(record.runProgram) + separator + record.program + separator + record.parameters +
           separator + std::to_string(record.state);
}

DateTime AddSeconds(const DateTime& when, long long seconds)
{
    std::tm fields = CalendarFields(when);
    // Counted as UTC, so that a change of daylight saving never shifts the wall clock.
    const std::time_t moved = timegm(&fields) + static_cast<std::time_t>(seconds);
    std::tm result{};
    gmtime_r(&moved, &result);
    return DateTime{result.tm_year + 1900, result.tm_mon + 1, result.tm_mday,
                    result.tm_hour,        result.tm_min,     result.tm_sec};
}

void CReminderBook::ScheduleReminder(const std::string& key)
{
    const auto found = m_reminders.find(key);
    DateTime when;
    if (found == m_reminders.end() || !ParseReminderKey(key, &when)) return;
    ReminderRecord record = ParseReminderRecord(found->second);
    if (record.state != kReminderPending) return;
    // A time equal to now counts as missed. The change is made in the table alone; Put stores it
    // afterwards.
    if (when <= DateTime::Now()) {
        record.state = kReminderMissed;
        found->second = FormatReminderRecord(record);
        return;
    }
    m_pending.insert(key);
}

void CReminderBook::UnscheduleReminder(const std::string& key)
{
    m_pending.erase(key);
}

void CReminderBook::SaveScheduleValue(const std::string& key, const std::string& value, BOOL save)
{
    if (m_store) m_store(key, &value, save);
}

void CReminderBook::DeleteScheduleValue(const std::string& key, BOOL save)
{
    if (m_store) m_store(key, nullptr, save);
}

// Works for a key the book does not hold, whose stored value is still deleted. The key must not
// refer into m_reminders or m_pending, as it is used after their entries are erased.
void CReminderBook::Take(const std::string& key, BOOL save)
{
    m_reminders.erase(key);
    UnscheduleReminder(key);
    const std::string day = key.substr(0, kDayKeyLength);
    // The bare day sorts before its keys, so this finds the first one left. With
    // 20240305##09:00:00 still there the mark stays; if the next key is 20240306##08:00:00 it
    // goes.
    const auto sameDay = m_reminders.lower_bound(day);
    if (sameDay == m_reminders.end() || sameDay->first.compare(0, kDayKeyLength, day) != 0) m_dayIndex.erase(day);
    DeleteScheduleValue(key, save);
}

void CReminderBook::Put(const std::string& key, const std::string& record)
{
    m_reminders[key] = record;
    ScheduleReminder(key);
    m_dayIndex.insert(key.substr(0, kDayKeyLength));
    DateTime when;
    if (ParseReminderKey(key, &when) && m_onDayChanged) m_onDayChanged(when);
    // Reads the table again because ScheduleReminder may have changed the state to missed.
    SaveScheduleValue(key, m_reminders[key], TRUE);
}

BOOL CReminderBook::Reschedule(const std::string& key, const DateTime& when)
{
    const auto found = m_reminders.find(key);
    if (found == m_reminders.end()) return FALSE;
    ReminderRecord record = ParseReminderRecord(found->second);
    // The record is already copied, and FALSE leaves the settings file alone because Put asks for
    // it to be written after both changes.
    Take(key, FALSE);
    record.state = kReminderPending;
    Put(MakeReminderKey(when), FormatReminderRecord(record));
    return TRUE;
}

void CReminderBook::Delete(const DateTime& when)
{
    Take(MakeReminderKey(when), TRUE);
    if (m_onDayChanged) m_onDayChanged(when);
}
