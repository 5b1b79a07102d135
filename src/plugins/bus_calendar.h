#pragma once
// The calendar object on the session bus: the Gregorian and lunar calendar's answers, and the day
// notes and reminders of the schedule folder. Dates and times are 16-bit numbers, as the object takes
// them. The schedule's calls answer false while the program has no schedule folder; what clients
// write there stays with the user's schedule, so all clients together may add only so much of it
// (AutomationLimits::scheduleEntries and scheduleBytes), counted afresh from the schedule itself.
#include "plugins/bus_objects.h"

class BusCalendar : public BusObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.tovik.Messenger.Calendar")
public:
    BusCalendar(AutomationObjects& objects, const QString& client, ComPtr<IUnknown> object);

public slots:
    bool IsLeapYear(short year);
    int GetDayOfWeek(short y, short m, short d);
    int GetMonthDays(short y, short m);
    int GetLunarMonthDays(short lunarYear, short lunarMonth);
    int GetLunarYearDays(short lunarYear);
    int GetLunarLeapMonth(short lunarYear);
    QString GetLunarYearText(short lunarYear);
    QString GetLunarMonthText(short lunarMonth, bool traditional);
    QString GetLunarDayText(short lunarDay);
    int GetDaysBetween(short y1, short m1, short d1, short y0, short m0, short d0);
    // The solar term's number (0: none); the lunar date as outputs.
    int SolarToLunar(short y, short m, short d, int& lunarYear, int& lunarMonth, int& lunarDay);
    void LunarToSolar(short lunarYear, short lunarMonth, short lunarDay, int& y, int& m, int& d);
    void DaysToLunar(int days, int& lunarYear, int& lunarMonth, int& lunarDay);
    int LunarToDays(short lunarYear, short lunarMonth, short lunarDay);
    void DaysToSolar(int days, int& y, int& m, int& d);
    int GetSolarTerm(short y, short m, short d);
    QString GetDayLabel(short y, short m, short d, bool& isTerm);

    bool GetDayNote(short y, short m, short d, QString& text);
    bool SetDayNote(short y, short m, short d, const QString& text, bool save);
    bool DeleteDayNote(short y, short m, short d, bool save);
    bool GetReminderTimes(short y, short m, short d, QString& times);
    bool GetReminder(short y, short m, short d, short h, short mi, short s, bool& prompt, QString& text,
                     bool& run, QString& program, QString& parameters, int& state);
    bool SetReminder(short y, short m, short d, short h, short mi, short s, bool prompt, const QString& text,
                     bool run, const QString& program, const QString& parameters, bool save);
    bool DeleteReminder(short y, short m, short d, short h, short mi, short s, bool save);
    bool GoToDate(short y, short m, short d);

private:
    // True for S_OK; S_FALSE is false; a failure is also an error reply.
    bool Done(HRESULT hr);
    // Whether the schedule entry (a note or a reminder) may hold bytes now.
    bool ChargeEntry(const ScheduleEntry& entry, std::size_t bytes);
    // Whether the entry is still in the schedule.
    bool StillThere(const ScheduleEntry& entry);

    ComPtr<ITKCalendar> m_calendar;
};
