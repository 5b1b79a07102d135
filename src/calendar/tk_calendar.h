#pragma once
// The calendar object plug-ins use ("Tovik.TKCalendar", also the root's "Tovik.Calendar"): the lunar
// calendar's functions, and the day notes and reminders of the main window's schedule folder. It keeps
// no state: the schedule methods reach the folder's tables through what the main window sets, and
// answer S_FALSE while there is none. Dates outside 1901-01-01 to 2050-12-31 (the lunar tables' years),
// and times that do not exist, are refused with E_INVALIDARG: the tables would be read past their end.
#include "plugin_api/tk_com_object.h"
#include "plugin_api/tk_object_model.h"

#include <functional>

class CScheduleBook;

// What the calendar object reaches of the schedule folder while the main window has one.
struct CalendarScheduleAccess {
    CScheduleBook* book = nullptr;
    std::function<void(int year, int month, int day)> goToDate;
};
// An access without a book takes the folder away (the main window is going).
void SetCalendarScheduleAccess(CalendarScheduleAccess access);

// Makes the class creatable through CoCreateInstance; calling it again changes nothing.
void RegisterCalendarClass();

class CTKCalendar : public DispatchObject<ITKCalendar> {
public:
    CTKCalendar() = default;

    HRESULT IsLeapYear(std::int16_t year, VARIANT_BOOL* leap) override;
    HRESULT GetDayOfWeek(std::int16_t y, std::int16_t m, std::int16_t d, std::int32_t* weekday) override;
    HRESULT GetMonthDays(std::int16_t y, std::int16_t m, std::int32_t* days) override;
    HRESULT GetLunarMonthDays(std::int16_t lunarYear, std::int16_t lunarMonth, std::int32_t* days) override;
    HRESULT GetLunarYearDays(std::int16_t lunarYear, std::int32_t* days) override;
    HRESULT GetLunarLeapMonth(std::int16_t lunarYear, std::int32_t* month) override;
    HRESULT GetLunarYearText(std::int16_t lunarYear, BSTR* text) override;
    HRESULT GetLunarMonthText(std::int16_t lunarMonth, VARIANT_BOOL traditional, BSTR* text) override;
    HRESULT GetLunarDayText(std::int16_t lunarDay, BSTR* text) override;
    HRESULT GetDaysBetween(std::int16_t y1, std::int16_t m1, std::int16_t d1, std::int16_t y0, std::int16_t m0,
                           std::int16_t d0, std::int32_t* days) override;
    HRESULT SolarToLunar(std::int16_t y, std::int16_t m, std::int16_t d, std::int32_t* lunarYear,
                         std::int32_t* lunarMonth, std::int32_t* lunarDay, std::int32_t* term) override;
    HRESULT LunarToSolar(std::int16_t lunarYear, std::int16_t lunarMonth, std::int16_t lunarDay, std::int32_t* y,
                         std::int32_t* m, std::int32_t* d) override;
    HRESULT DaysToLunar(std::int32_t days, std::int32_t* lunarYear, std::int32_t* lunarMonth,
                        std::int32_t* lunarDay) override;
    HRESULT LunarToDays(std::int16_t lunarYear, std::int16_t lunarMonth, std::int16_t lunarDay,
                        std::int32_t* days) override;
    HRESULT DaysToSolar(std::int32_t days, std::int32_t* y, std::int32_t* m, std::int32_t* d) override;
    HRESULT GetSolarTerm(std::int16_t y, std::int16_t m, std::int16_t d, std::int32_t* term) override;
    HRESULT GetDayLabel(std::int16_t y, std::int16_t m, std::int16_t d, VARIANT_BOOL* isTerm, BSTR* text) override;

    HRESULT GetDayNote(std::int16_t y, std::int16_t m, std::int16_t d, BSTR* text) override;
    HRESULT SetDayNote(std::int16_t y, std::int16_t m, std::int16_t d, BSTR text, VARIANT_BOOL save) override;
    HRESULT DeleteDayNote(std::int16_t y, std::int16_t m, std::int16_t d, VARIANT_BOOL save) override;
    // "HH:MM:SS" of each of the day's reminders, joined by "|".
    HRESULT GetReminderTimes(std::int16_t y, std::int16_t m, std::int16_t d, BSTR* times) override;
    // S_FALSE, outputs untouched, when no reminder has that moment.
    HRESULT GetReminder(std::int16_t y, std::int16_t m, std::int16_t d, std::int16_t h, std::int16_t mi,
                        std::int16_t s, VARIANT_BOOL* prompt, BSTR* text, VARIANT_BOOL* run, BSTR* program,
                        BSTR* parameters, std::int32_t* state) override;
    HRESULT SetReminder(std::int16_t y, std::int16_t m, std::int16_t d, std::int16_t h, std::int16_t mi,
                        std::int16_t s, VARIANT_BOOL prompt, BSTR text, VARIANT_BOOL run, BSTR program,
                        BSTR parameters, VARIANT_BOOL save) override;
    HRESULT DeleteReminder(std::int16_t y, std::int16_t m, std::int16_t d, std::int16_t h, std::int16_t mi,
                           std::int16_t s, VARIANT_BOOL save) override;
    HRESULT GoToDate(std::int16_t y, std::int16_t m, std::int16_t d) override;

protected:
    void* InterfaceFor(const IID& iid) override;
};
