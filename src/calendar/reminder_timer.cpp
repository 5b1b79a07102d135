/*
 * Fires reminders that have fallen due and reports missed ones, working on the schedule book's
 * tables. Each tick reads the clock once, reports missed reminders if it is the first tick, then
 * fires pending keys from the end of the list until one lies ahead. Fire has to take its key off
 * that list, or the loop would meet the same key again. Notices and programs go out through the
 * owner's callbacks, and an unset callback is skipped.
 */
#include "calendar/reminder_timer.h"

#include "calendar/reminder_link.h"
#include "calendar/schedule_texts.h"
#include "common/string_helpers.h"

#include <algorithm>
#include <cstdio>
#include <vector>

bool CReminderTimer::s_bFirstCheck = true;

void CReminderTimer::OnTimer()
{
    const DateTime now = DateTime::Now();
    if (s_bFirstCheck && !(m_noMissedReport && m_noMissedReport())) ReportMissed(now);
    s_bFirstCheck = false;
    // The list is latest first: walk it from its end while the times are due.
    while (!m_book.m_pending.empty()) {
        // A copy, since Fire still needs the key while it has the entry taken off the list.
        const std::string key = m_book.m_pending.back();
        DateTime when;
        // An unreadable key gets a time before any real one, so it fires at once instead of
        // holding up the rest.
        if (!ParseReminderKey(key, &when)) when = DateTime{0, 0, 0, 0, 0, 0};
        if (now < when) break;
        Fire(key, when);
    }
}

void CReminderTimer::ReportMissed(const DateTime& now)
{
    const std::string today = MakeDayKey(now.year, now.month, now.day);
    std::vector<DateTime> days;
    for (const auto& [key, text] : m_book.m_reminders) {
        DateTime when{0, 0, 0, 0, 0, 0};
        ParseReminderKey(key, &when);
        // Keys of today pass at any hour and others when their time is past; the state check below
        // then keeps those marked missed.
        if (key.substr(0, key.find("##")) != today && !(when < now)) continue;
        ReminderRecord record = ParseReminderRecord(text);
        if (record.state != kReminderMissed) continue;
        m_book.MarkReminder(key, kReminderDone);
        char title[64];
        std::snprintf(title, sizeof title, "未提醒%02d-%02d %02d:%02d", when.month, when.day, when.hour, when.minute);
        // A missed reminder's program is not run.
        AddNotice(title, record.text, record.program, key, record);
        if (std::find(days.begin(), days.end(), when) == days.end()) days.push_back(when);
    }
    for (const DateTime& day : days)
        m_book.ShowDay(day);
}

void CReminderTimer::Fire(const std::string& key, const DateTime& when)
{
    const auto found = m_book.m_reminders.find(key);
    if (found == m_book.m_reminders.end()) {
        // A pending key without a record is dropped so that OnTimer can move on.
        m_book.UnscheduleReminder(key);
        return;
    }
    const ReminderRecord record = ParseReminderRecord(found->second);
    // Stored as done before the program starts, so that a shut-down finds it done.
    found->second = FormatReminderRecord(ReminderRecord{record.prompt, record.text, record.run, record.program,
                                                        record.parameters, kReminderDone});
    m_book.ShowDay(DateTime::Now());
    m_book.SaveScheduleValue(kRemindersKey, key, found->second, TRUE);
    m_book.UnscheduleReminder(key);

    char title[64];
    std::snprintf(title, sizeof title, "提醒时间 %02d:%02d:%02d", when.hour, when.minute, when.second);
    // With a prompt the program runs first, so that its error can be added to the notice. Without
    // one, a notice appears just for an error, and with neither flag the reminder is merely marked
    // done.
    if (record.prompt != 0) {
        const std::string error = record.run != 0 ? Run(record) : std::string();
        const std::string text = error.empty() ? record.text : record.text + "\r\n[提示]" + error;
        AddNotice(title, text, std::string(TrimRightWhiteSpace(record.program)), key, record);
    } else if (record.run != 0) {
        const std::string error = Run(record);
        if (!error.empty()) AddNotice("  提  示 ", error, "", key, record);
    }
}

void CReminderTimer::AddNotice(const std::string& title, const std::string& text, const std::string& link,
                               const std::string& key, const ReminderRecord& record)
{
    if (!m_addNotice) return;
    NoticeItem notice;
    notice.title = title;
    notice.text = text;
    notice.link = link;
    notice.extra = MakeReminderLink(key, record.parameters);
    notice.lifetime = kNoticeLifetime;
    m_addNotice(std::move(notice));
}

std::string CReminderTimer::Run(const ReminderRecord& record)
{
    return m_runProgram ? m_runProgram(record.program, record.parameters) : std::string();
}
