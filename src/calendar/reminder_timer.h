#pragma once
// The schedule's check of its reminders, every 5 seconds: what fell due fires (marked done and stored
// before its program starts, then a notice and/or the program), and at the first check of the run the
// reminders missed while the program was not running are reported. Window-free: the owner runs the
// timer and hands the notices to its popup.
#include "calendar/schedule_book.h"
#include "controls/notice_list.h"

#include <functional>
#include <string>

class CReminderTimer {
public:
    static constexpr UINT_PTR kTimerId = 1;
    static constexpr UINT kPeriodMs = 5000;
    static constexpr int kNoticeLifetime = 4;

    explicit CReminderTimer(CScheduleBook& book) : m_book(book) {}

    // Adds a notice to the schedule's popup and shows it.
    std::function<void(NoticeItem notice)> m_addNotice;
    // Starts the program with its parameters; the error text, empty on success.
    std::function<std::string(const std::string& program, const std::string& parameters)> m_runProgram;
    // The setting "NoShowTimeOutDayTip": no report of missed reminders.
    std::function<bool()> m_noMissedReport;

    void OnTimer();

    // Set when the program starts, cleared at the end of the first check, whatever it did.
    static bool s_bFirstCheck;

private:
    void ReportMissed(const DateTime& now);
    void Fire(const std::string& key, const DateTime& when);
    void AddNotice(const std::string& title, const std::string& text, const std::string& link,
                   const std::string& key, const ReminderRecord& record);
    std::string Run(const ReminderRecord& record);

    CScheduleBook& m_book;
};
