/*
 * Plug-in calls arrive here as COM methods, have their arguments checked and go on to the lunar
 * calendar functions or to the schedule book. Arguments are judged before the book is looked for,
 * so S_FALSE means that the arguments were valid but there was nothing to act on. Text is GBK on
 * the program's side and BSTR on the plug-in's, and is converted at this boundary. The schedule
 * methods depend on one shared access, which has to be set before they can do anything.
 */
#include "calendar/tk_calendar.h"

#include "calendar/lunar_calendar.h"
#include "calendar/lunar_tables.h"
#include "calendar/reminder_records.h"
#include "calendar/schedule_book.h"
#include "platform/com_class_table.h"
#include "platform/com_ptr.h"
#include "platform/com_text.h"
#include "plugin_api/tk_com_class_factory.h"

#include <initializer_list>
#include <utility>

namespace {

// One access serves every CTKCalendar object, so replacing it changes at once what existing
// objects reach. As a function-local static it is built on first use, whatever the order in which
// other statics are set up.
CalendarScheduleAccess& Access()
{
    static CalendarScheduleAccess access;
    return access;
}

// VARIANT_TRUE is -1, not 1, so a C++ bool cannot simply be stored in the output.
VARIANT_BOOL Bool(bool value)
{
    return value ? VARIANT_TRUE : VARIANT_FALSE;
}

bool IsLunarYear(int year)
{
    return year >= kLunarFirstYear && year <= kLunarLastYear;
}

bool IsMonth(int month)
{
    return month >= 1 && month <= 12;
}

// A day that exists within the years the lunar tables hold.
bool IsDate(int y, int m, int d)
{
    // The order counts: year and month are proved valid before the month's length is asked for, so
    // a month 13 never gets that far. February 29 of 2023 fails on the last test, as 29 is more
    // than 28.
    return IsLunarYear(y) && IsMonth(m) && d >= 1 && d <= ::GetMonthDays(static_cast<WORD>(y), static_cast<WORD>(m));
}

bool IsTime(int h, int mi, int s)
{
    return h >= 0 && h <= 23 && mi >= 0 && mi <= 59 && s >= 0 && s <= 59;
}

// No lunar month is longer than 30 days; the day is held to that bound alone, without looking up
// the length of the month in question.
bool IsLunarDate(int y, int m, int d)
{
    return IsLunarYear(y) && IsMonth(m) && d >= 1 && d <= 30;
}

// Day numbers count from 1901-01-01; the last the tables hold is 2050-12-31.
bool IsDayNumber(int days)
{
    // Computed once, on the first call. The 150 years hold 150 * 365 + 37 leap days = 54787 days,
    // and the first has number 0, so the last valid number is 54786.
    static const long kLastDay = ::GetDaysBetween(kLunarLastYear, 12, 31, kLunarFirstYear, 1, 1);
    return days >= 0 && days <= kLastDay;
}

// Takes void pointers so that outputs of different types fit in one list. Callers test all outputs
// before writing the first, so a refused call leaves none of them half filled.
bool AllSet(std::initializer_list<const void*> outputs)
{
    for (const void* output : outputs)
        if (output == nullptr) return false;
    return true;
}

// A negative value would wrap, -1 becoming 65535, so range checks have to look at the signed value
// before it passes through here.
WORD W(int value)
{
    return static_cast<WORD>(value);
}

}  // namespace

void SetCalendarScheduleAccess(CalendarScheduleAccess access)
{
    // The callback goes with the book, which also releases whatever it captured; nothing of a
    // departing window stays reachable through it.
    if (access.book == nullptr) access.goToDate = nullptr;
    Access() = std::move(access);
}

void RegisterCalendarClass()
{
    // The temporary pointer lives to the end of this statement, so the factory stays valid
    // throughout the registration call.
    RegisterClassObject(CLSID_TKCalendar,
                        ComPtr<ComClassFactory<CTKCalendar>>::Adopt(new ComClassFactory<CTKCalendar>).Get());
}

void* CTKCalendar::InterfaceFor(const IID& iid)
{
    // The three ids share one pointer: ITKCalendar derives from IDispatch and so from IUnknown,
    // and COM tells objects apart by their IUnknown pointer, which must therefore stay the same.
    // Null means that the id is not supported.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_ITKCalendar) return static_cast<ITKCalendar*>(this);
    return nullptr;
}

// Pure arithmetic without a table, so any year is accepted: 2000 is a leap year through the 400
// rule, 1900 is not.
HRESULT CTKCalendar::IsLeapYear(std::int16_t year, VARIANT_BOOL* leap)
{
    if (leap == nullptr) return E_INVALIDARG;
    *leap = Bool((year % 4 == 0 && year % 100 != 0) || year % 400 == 0);
    return S_OK;
}

HRESULT CTKCalendar::GetDayOfWeek(std::int16_t y, std::int16_t m, std::int16_t d, std::int32_t* weekday)
{
    if (weekday == nullptr || !IsDate(y, m, d)) return E_INVALIDARG;
    *weekday = ::GetDayOfWeek(W(y), W(m), W(d));
    return S_OK;
}

HRESULT CTKCalendar::GetMonthDays(std::int16_t y, std::int16_t m, std::int32_t* days)
{
    if (days == nullptr) return E_INVALIDARG;
    *days = ::GetMonthDays(W(y), W(m)) & 0xFFFF;
    return S_OK;
}

HRESULT CTKCalendar::GetLunarMonthDays(std::int16_t lunarYear, std::int16_t lunarMonth, std::int32_t* days)
{
    if (days == nullptr || !IsLunarYear(lunarYear) || !IsMonth(lunarMonth)) return E_INVALIDARG;
    *days = static_cast<std::int32_t>(::GetLunarMonthDays(W(lunarYear), W(lunarMonth)));
    return S_OK;
}

HRESULT CTKCalendar::GetLunarYearDays(std::int16_t lunarYear, std::int32_t* days)
{
    if (days == nullptr || !IsLunarYear(lunarYear)) return E_INVALIDARG;
    *days = static_cast<std::int32_t>(::GetLunarYearDays(W(lunarYear)));
    return S_OK;
}

HRESULT CTKCalendar::GetLunarLeapMonth(std::int16_t lunarYear, std::int32_t* month)
{
    if (month == nullptr || !IsLunarYear(lunarYear)) return E_INVALIDARG;
    *month = ::GetLunarLeapMonth(W(lunarYear));
    return S_OK;
}

HRESULT CTKCalendar::GetLunarYearText(std::int16_t lunarYear, BSTR* text)
{
    if (text == nullptr || !IsLunarYear(lunarYear)) return E_INVALIDARG;
    // FormatLunarYear is not told the buffer's size, so the buffer must have room for the longest
    // text it writes, terminator included. The same holds for the month and day texts below.
    char buffer[16] = {};
    FormatLunarYear(W(lunarYear), buffer);
    *text = GbkToBstr(buffer);
    return S_OK;
}

HRESULT CTKCalendar::GetLunarMonthText(std::int16_t lunarMonth, VARIANT_BOOL traditional, BSTR* text)
{
    if (text == nullptr || !IsMonth(lunarMonth)) return E_INVALIDARG;
    char buffer[16] = {};
    FormatLunarMonth(W(lunarMonth), buffer, traditional == VARIANT_TRUE);
    *text = GbkToBstr(buffer);
    return S_OK;
}

HRESULT CTKCalendar::GetLunarDayText(std::int16_t lunarDay, BSTR* text)
{
    if (text == nullptr || lunarDay < 1 || lunarDay > 30) return E_INVALIDARG;
    char buffer[16] = {};
    FormatLunarDay(W(lunarDay), buffer);
    *text = GbkToBstr(buffer);
    return S_OK;
}

// The later date comes first: March 1, 2024 against February 28, 2024 gives 2, as that year has a
// February 29.
HRESULT CTKCalendar::GetDaysBetween(std::int16_t y1, std::int16_t m1, std::int16_t d1, std::int16_t y0,
                                    std::int16_t m0, std::int16_t d0, std::int32_t* days)
{
    if (days == nullptr || !IsDate(y1, m1, d1) || !IsDate(y0, m0, d0)) return E_INVALIDARG;
    *days = static_cast<std::int32_t>(::GetDaysBetween(W(y1), W(m1), W(d1), W(y0), W(m0), W(d0)));
    return S_OK;
}

HRESULT CTKCalendar::SolarToLunar(std::int16_t y, std::int16_t m, std::int16_t d, std::int32_t* lunarYear,
                                  std::int32_t* lunarMonth, std::int32_t* lunarDay, std::int32_t* term)
{
    if (!AllSet({lunarYear, lunarMonth, lunarDay, term}) || !IsDate(y, m, d)) return E_INVALIDARG;
    // The converter writes 16-bit values while the outputs have 32 bits. Going through locals sets
    // the whole of each output; its return value becomes term.
    WORD ly = 0, lm = 0, ld = 0;
    *term = ::SolarToLunar(W(y), W(m), W(d), &ly, &lm, &ld);
    *lunarYear = ly;
    *lunarMonth = lm;
    *lunarDay = ld;
    return S_OK;
}

HRESULT CTKCalendar::LunarToSolar(std::int16_t lunarYear, std::int16_t lunarMonth, std::int16_t lunarDay,
                                  std::int32_t* y, std::int32_t* m, std::int32_t* d)
{
    if (!AllSet({y, m, d}) || !IsLunarDate(lunarYear, lunarMonth, lunarDay)) return E_INVALIDARG;
    WORD sy = 0, sm = 0, sd = 0;
    ::LunarToSolar(W(lunarYear), W(lunarMonth), W(lunarDay), &sy, &sm, &sd);
    *y = sy;
    *m = sm;
    *d = sd;
    return S_OK;
}

HRESULT CTKCalendar::DaysToLunar(std::int32_t days, std::int32_t* lunarYear, std::int32_t* lunarMonth,
                                 std::int32_t* lunarDay)
{
    if (!AllSet({lunarYear, lunarMonth, lunarDay}) || !IsDayNumber(days)) return E_INVALIDARG;
    WORD ly = 0, lm = 0, ld = 0;
    DaysToLunarDate(&ly, &lm, &ld, days);
    *lunarYear = ly;
    *lunarMonth = lm;
    *lunarDay = ld;
    return S_OK;
}

// Yields the same day count that DaysToLunar and DaysToSolar take, so a date can be moved by
// adding days to it and converting back.
HRESULT CTKCalendar::LunarToDays(std::int16_t lunarYear, std::int16_t lunarMonth, std::int16_t lunarDay,
                                 std::int32_t* days)
{
    if (days == nullptr || !IsLunarDate(lunarYear, lunarMonth, lunarDay)) return E_INVALIDARG;
    *days = LunarDateToDays(W(lunarYear), W(lunarMonth), W(lunarDay));
    return S_OK;
}

HRESULT CTKCalendar::DaysToSolar(std::int32_t days, std::int32_t* y, std::int32_t* m, std::int32_t* d)
{
    if (!AllSet({y, m, d}) || !IsDayNumber(days)) return E_INVALIDARG;
    WORD sy = 0, sm = 0, sd = 0;
    DaysToSolarDate(&sy, &sm, &sd, days);
    *y = sy;
    *m = sm;
    *d = sd;
    return S_OK;
}

// The mask keeps the low 16 bits of the index, so the 32-bit output is never negative.
HRESULT CTKCalendar::GetSolarTerm(std::int16_t y, std::int16_t m, std::int16_t d, std::int32_t* term)
{
    if (term == nullptr || !IsDate(y, m, d)) return E_INVALIDARG;
    *term = GetSolarTermIndex(W(y), W(m), W(d)) & 0xFFFF;
    return S_OK;
}

HRESULT CTKCalendar::GetDayLabel(std::int16_t y, std::int16_t m, std::int16_t d, VARIANT_BOOL* isTerm, BSTR* text)
{
    if (!AllSet({isTerm, text}) || !IsDate(y, m, d)) return E_INVALIDARG;
    // BOOL and VARIANT_BOOL differ in size and in their value for true, so the flag cannot be
    // written straight into isTerm. It starts as FALSE to be defined even if the callee leaves it
    // alone.
    BOOL term = FALSE;
    *text = GbkToBstr(::GetDayLabel(W(y), W(m), W(d), &term));
    *isTerm = Bool(term != FALSE);
    return S_OK;
}

HRESULT CTKCalendar::GetDayNote(std::int16_t y, std::int16_t m, std::int16_t d, BSTR* text)
{
    if (text == nullptr || !IsDate(y, m, d)) return E_INVALIDARG;
    // S_FALSE passes the SUCCEEDED test, yet text has not been written. Callers must compare with
    // S_OK before they use the string.
    if (Access().book == nullptr) return S_FALSE;
    *text = GbkToBstr(Access().book->GetDayNote(y, m, d));
    return S_OK;
}

HRESULT CTKCalendar::SetDayNote(std::int16_t y, std::int16_t m, std::int16_t d, BSTR text, VARIANT_BOOL save)
{
    if (!IsDate(y, m, d)) return E_INVALIDARG;
    if (Access().book == nullptr) return S_FALSE;
    // Any value but VARIANT_FALSE asks for saving, so a caller that passes 1 instead of -1 is
    // understood too.
    Access().book->SetDayNote(y, m, d, BstrToGbk(text), save != VARIANT_FALSE);
    return S_OK;
}

HRESULT CTKCalendar::DeleteDayNote(std::int16_t y, std::int16_t m, std::int16_t d, VARIANT_BOOL save)
{
    if (!IsDate(y, m, d)) return E_INVALIDARG;
    if (Access().book == nullptr) return S_FALSE;
    Access().book->DeleteDayNote(y, m, d, save != VARIANT_FALSE);
    return S_OK;
}

HRESULT CTKCalendar::GetReminderTimes(std::int16_t y, std::int16_t m, std::int16_t d, BSTR* times)
{
    if (times == nullptr || !IsDate(y, m, d)) return E_INVALIDARG;
    if (Access().book == nullptr) return S_FALSE;
    *times = GbkToBstr(Access().book->GetReminderTimes(y, m, d));
    return S_OK;
}

HRESULT CTKCalendar::GetReminder(std::int16_t y, std::int16_t m, std::int16_t d, std::int16_t h, std::int16_t mi,
                                 std::int16_t s, VARIANT_BOOL* prompt, BSTR* text, VARIANT_BOOL* run, BSTR* program,
                                 BSTR* parameters, std::int32_t* state)
{
    if (!AllSet({prompt, text, run, program, parameters, state}) || !IsDate(y, m, d) || !IsTime(h, mi, s))
        return E_INVALIDARG;
    if (Access().book == nullptr) return S_FALSE;
    ReminderRecord record;
    // A missing book and a missing reminder give the same S_FALSE. The record is filled locally
    // first, and the outputs are written only once it has been found.
    if (!Access().book->GetReminder(DateTime{y, m, d, h, mi, s}, &record)) return S_FALSE;
    *prompt = Bool(record.prompt != 0);
    *text = GbkToBstr(record.text);
    *run = Bool(record.run != 0);
    *program = GbkToBstr(record.program);
    *parameters = GbkToBstr(record.parameters);
    *state = record.state;
    return S_OK;
}

HRESULT CTKCalendar::SetReminder(std::int16_t y, std::int16_t m, std::int16_t d, std::int16_t h, std::int16_t mi,
                                 std::int16_t s, VARIANT_BOOL prompt, BSTR text, VARIANT_BOOL run, BSTR program,
                                 BSTR parameters, VARIANT_BOOL save)
{
    if (!IsDate(y, m, d) || !IsTime(h, mi, s)) return E_INVALIDARG;
    if (Access().book == nullptr) return S_FALSE;
    // The caller cannot pass a state, so the record goes to the book with the state its default
    // construction gives it.
    ReminderRecord record;
    record.prompt = prompt != VARIANT_FALSE ? 1 : 0;
    record.text = BstrToGbk(text);
    record.run = run != VARIANT_FALSE ? 1 : 0;
    record.program = BstrToGbk(program);
    record.parameters = BstrToGbk(parameters);
    // S_FALSE here can also mean that the book did not accept the reminder.
    return Access().book->SetReminder(DateTime{y, m, d, h, mi, s}, record, save != VARIANT_FALSE) ? S_OK : S_FALSE;
}

HRESULT CTKCalendar::DeleteReminder(std::int16_t y, std::int16_t m, std::int16_t d, std::int16_t h,
                                    std::int16_t mi, std::int16_t s, VARIANT_BOOL save)
{
    if (!IsDate(y, m, d) || !IsTime(h, mi, s)) return E_INVALIDARG;
    if (Access().book == nullptr) return S_FALSE;
    // S_OK says that the request reached the book, not that a reminder existed at that moment.
    Access().book->DeleteReminder(DateTime{y, m, d, h, mi, s}, save != VARIANT_FALSE);
    return S_OK;
}

HRESULT CTKCalendar::GoToDate(std::int16_t y, std::int16_t m, std::int16_t d)
{
    if (!IsDate(y, m, d)) return E_INVALIDARG;
    if (Access().book == nullptr) return S_FALSE;
    // A book may be set without a callback; the call then succeeds without moving anything.
    if (Access().goToDate) Access().goToDate(y, m, d);
    return S_OK;
}
