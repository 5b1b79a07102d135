// The plug-ins' calendar object: what it forwards to the lunar calendar and to the schedule folder's
// tables, S_FALSE while the main window has no folder, and the dates it refuses.
#include "calendar/tk_calendar.h"

#include "calendar/lunar_calendar.h"
#include "platform/clock.h"
#include "platform/com_ptr.h"
#include "platform/com_text.h"
#include "support/create_by_clsid.h"
#include "support/recording_schedule_store.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

// Calls the calendar object through its COM interface, as a plug-in would, and checks result codes
// and out values. Calendar() registers the class and creates an object by its class id. The
// schedule methods reach a book through an access set for the whole process, not for one object,
// so ScheduleFolder must be alive while a test expects S_OK from them. Without it they answer
// S_FALSE, and bad arguments give E_INVALIDARG.
ComPtr<ITKCalendar> Calendar()
{
    RegisterCalendarClass();
    return CreateByClsid<ITKCalendar>(CLSID_TKCalendar, IID_ITKCalendar);
}

// The schedule folder as the main window gives it, for the length of a test.
struct ScheduleFolder {
    ScheduleFolder()
    {
        // The access refers to this fixture's book, and its callback captures this, so it must not
        // outlive the fixture.
        SetCalendarScheduleAccess({&book, [this](int y, int m, int d) { shown.emplace_back(y, m, d); }});
    }
    // The body runs before the members are destroyed, so the access is withdrawn while the book
    // still exists. It also keeps the test without a folder independent of the order the tests run
    // in.
    ~ScheduleFolder() { SetCalendarScheduleAccess({}); }
    // Holds the clock two days before the reminders set below, so they are stored as pending.
    ClockOverride clock{0, LocalSecondsOf(2026, 3, 10, 9, 0)};
    RecordingScheduleStore store;
    CScheduleBook book{&store};
    std::vector<std::tuple<int, int, int>> shown;
};

TEST(TKCalendar, CalendarMethodsForwardToTheLunarCalendar)
{
    auto calendar = Calendar();
    ASSERT_TRUE(calendar);
    VARIANT_BOOL leap = VARIANT_TRUE;
    // 1900 is a century year and not leap, 2000 divides by 400 and is. 1900 also shows that this
    // method is not bound to the lunar tables, which start in 1901.
    const struct {
        std::int16_t year;
        VARIANT_BOOL leap;
    } years[] = {{1900, VARIANT_FALSE}, {2000, VARIANT_TRUE}, {2008, VARIANT_TRUE}, {2009, VARIANT_FALSE}};
    for (const auto& y : years) {
        EXPECT_EQ(calendar->IsLeapYear(y.year, &leap), S_OK);
        EXPECT_EQ(leap, y.leap) << y.year;
    }
    std::int32_t a = 0, b = 0, c = 0, term = 0;
    EXPECT_EQ(calendar->GetDayOfWeek(2008, 8, 8, &a), S_OK);
    // 8 August 2008 was a Friday; with Sunday as 0 that is 5.
    EXPECT_EQ(a, 5);
    EXPECT_EQ(calendar->GetLunarMonthDays(2006, 7, &a), S_OK);
    EXPECT_EQ(static_cast<DWORD>(a), GetLunarMonthDays(2006, 7));  // the leap month's days in the high word
    // 2006 has a leap seventh month, so the high word must not be 0; the comparison above alone
    // would pass if both sides lacked it.
    EXPECT_NE(a >> 16, 0);
    EXPECT_EQ(calendar->GetLunarLeapMonth(2006, &a), S_OK);
    EXPECT_EQ(a, 7);
    EXPECT_EQ(calendar->SolarToLunar(2008, 12, 21, &a, &b, &c, &term), S_OK);
    EXPECT_EQ(std::tie(a, b, c, term), std::make_tuple(2008, 11, 24, 24));
    EXPECT_EQ(calendar->LunarToSolar(2009, 1, 1, &a, &b, &c), S_OK);
    EXPECT_EQ(std::tie(a, b, c), std::make_tuple(2009, 1, 26));
    // Day numbers count from 0, which is 1 January 1901.
    EXPECT_EQ(calendar->DaysToSolar(0, &a, &b, &c), S_OK);
    EXPECT_EQ(std::tie(a, b, c), std::make_tuple(1901, 1, 1));
    EXPECT_EQ(calendar->LunarToDays(1901, 1, 1, &a), S_OK);
    // The day number goes in by value before the call writes the year into the same variable, so a
    // can serve as both. The number itself is not checked, just the way there and back.
    EXPECT_EQ(calendar->DaysToLunar(a, &a, &b, &c), S_OK);
    EXPECT_EQ(std::tie(a, b, c), std::make_tuple(1901, 1, 1));

    ScopedBstr text;
    EXPECT_EQ(calendar->GetLunarMonthText(1, VARIANT_FALSE, text.Out()), S_OK);
    // The flag chooses between 一月 and 正月 for the first month. Both names start with a full-width
    // blank.
    EXPECT_EQ(text.Gbk(), "　一月");
    EXPECT_EQ(calendar->GetLunarMonthText(1, VARIANT_TRUE, text.Out()), S_OK);
    EXPECT_EQ(text.Gbk(), "　正月");
    EXPECT_EQ(calendar->GetLunarYearText(2008, text.Out()), S_OK);
    EXPECT_EQ(text.Gbk(), "戊子 鼠年");
    EXPECT_EQ(calendar->GetLunarDayText(21, text.Out()), S_OK);
    EXPECT_EQ(text.Gbk(), "廿一");
    VARIANT_BOOL isTerm = VARIANT_FALSE;
    EXPECT_EQ(calendar->GetDayLabel(2008, 12, 21, &isTerm, text.Out()), S_OK);
    EXPECT_EQ(text.Gbk(), "冬至");
    EXPECT_EQ(isTerm, VARIANT_TRUE);
}

// The lunar tables hold 1901 to 2050: a plug-in's date outside them, or a day that does not exist,
// must not be looked up.
TEST(TKCalendar, DatesOutsideTheTablesAreRefused)
{
    auto calendar = Calendar();
    // -7 is no result of these methods. The check further down finds it unchanged, which shows
    // that the refused calls wrote nothing to a.
    std::int32_t a = -7, b = 0, c = 0, term = 0;
    ScopedBstr text;
    VARIANT_BOOL flag = VARIANT_FALSE;
    // 2051 and 1900 are the nearest years outside the tables, one at either end.
    EXPECT_EQ(calendar->GetLunarLeapMonth(2051, &a), E_INVALIDARG);
    EXPECT_EQ(calendar->GetLunarYearDays(1900, &a), E_INVALIDARG);
    EXPECT_EQ(calendar->GetLunarMonthDays(2000, 13, &a), E_INVALIDARG);
    EXPECT_EQ(calendar->GetLunarMonthText(0, VARIANT_TRUE, text.Out()), E_INVALIDARG);
    // A lunar month has at most 30 days, so 31 is refused whatever the month.
    EXPECT_EQ(calendar->GetLunarDayText(31, text.Out()), E_INVALIDARG);
    EXPECT_EQ(calendar->GetDayOfWeek(2008, 0, 1, &a), E_INVALIDARG);
    EXPECT_EQ(calendar->SolarToLunar(-1, 1, 1, &a, &b, &c, &term), E_INVALIDARG);
    // 2009 is not a leap year, so this day does not exist though its year is in the tables.
    EXPECT_EQ(calendar->GetSolarTerm(2009, 2, 29, &a), E_INVALIDARG);
    EXPECT_EQ(calendar->GetDayLabel(3000, 1, 1, &flag, text.Out()), E_INVALIDARG);
    EXPECT_EQ(calendar->DaysToLunar(-1, &a, &b, &c), E_INVALIDARG);
    // The years 1901 to 2050 have 54787 days, so the last valid number is 54786.
    EXPECT_EQ(calendar->DaysToSolar(60000, &a, &b, &c), E_INVALIDARG);
    EXPECT_EQ(calendar->LunarToSolar(2050, 12, 31, &a, &b, &c), E_INVALIDARG);
    EXPECT_EQ(a, -7);
    // A missing out pointer is refused like a bad date, even with a valid year and month.
    EXPECT_EQ(calendar->GetMonthDays(2009, 2, nullptr), E_INVALIDARG);
}

TEST(TKCalendar, ScheduleMethodsAnswerSFalseWithoutTheFolder)
{
    auto calendar = Calendar();
    ScopedBstr text(""), program(""), parameters("");
    VARIANT_BOOL prompt = VARIANT_FALSE, run = VARIANT_FALSE;
    std::int32_t state = 0;
    // The dates are valid, so the missing folder alone decides the answer. S_FALSE counts as
    // success for SUCCEEDED, so a caller has to compare with S_OK to know that something was done.
    EXPECT_EQ(calendar->GetDayNote(2026, 3, 10, text.Out()), S_FALSE);
    EXPECT_EQ(calendar->SetDayNote(2026, 3, 10, text, VARIANT_TRUE), S_FALSE);
    EXPECT_EQ(calendar->DeleteDayNote(2026, 3, 10, VARIANT_TRUE), S_FALSE);
    EXPECT_EQ(calendar->GetReminderTimes(2026, 3, 10, text.Out()), S_FALSE);
    EXPECT_EQ(calendar->GetReminder(2026, 3, 10, 9, 0, 0, &prompt, text.Out(), &run, program.Out(),
                                    parameters.Out(), &state),
              S_FALSE);
    EXPECT_EQ(calendar->SetReminder(2026, 3, 10, 9, 0, 0, VARIANT_TRUE, text, VARIANT_FALSE, program, parameters,
                                    VARIANT_TRUE),
              S_FALSE);
    EXPECT_EQ(calendar->DeleteReminder(2026, 3, 10, 9, 0, 0, VARIANT_TRUE), S_FALSE);
    EXPECT_EQ(calendar->GoToDate(2026, 3, 10), S_FALSE);
}

TEST(TKCalendar, NotesAndRemindersReachTheFolderTables)
{
    ScheduleFolder folder;
    auto calendar = Calendar();
    EXPECT_EQ(calendar->SetDayNote(2026, 3, 12, ScopedBstr("开会  "), VARIANT_FALSE), S_OK);
    // The blanks at the end of the note are gone once it is stored.
    EXPECT_EQ(folder.book.GetDayNote(2026, 3, 12), "开会");
    EXPECT_EQ(folder.store.saves, 0);  // save FALSE: the store is not asked to save
    ScopedBstr text;
    EXPECT_EQ(calendar->GetDayNote(2026, 3, 12, text.Out()), S_OK);
    EXPECT_EQ(text.Gbk(), "开会");
    EXPECT_EQ(calendar->DeleteDayNote(2026, 3, 12, VARIANT_TRUE), S_OK);
    EXPECT_EQ(folder.book.GetDayNote(2026, 3, 12), "");

    EXPECT_EQ(calendar->SetReminder(2026, 3, 12, 14, 5, 0, VARIANT_TRUE, ScopedBstr("交报告"), VARIANT_TRUE,
                                    ScopedBstr("/usr/bin/true"), ScopedBstr("-x"), VARIANT_TRUE),
              S_OK);
    // Set second but earlier in the day: the times come back sorted, not in the order they were
    // added.
    EXPECT_EQ(calendar->SetReminder(2026, 3, 12, 8, 0, 30, VARIANT_FALSE, ScopedBstr("早"), VARIANT_FALSE,
                                    ScopedBstr(""), ScopedBstr(""), VARIANT_TRUE),
              S_OK);
    EXPECT_EQ(calendar->GetReminderTimes(2026, 3, 12, text.Out()), S_OK);
    EXPECT_EQ(text.Gbk(), "08:00:30|14:05:00");

    VARIANT_BOOL prompt = VARIANT_FALSE, run = VARIANT_FALSE;
    ScopedBstr program, parameters;
    std::int32_t state = 0;
    EXPECT_EQ(calendar->GetReminder(2026, 3, 12, 14, 5, 0, &prompt, text.Out(), &run, program.Out(),
                                    parameters.Out(), &state),
              S_OK);
    EXPECT_EQ(std::make_tuple(prompt, text.Gbk(), run, program.Gbk(), parameters.Gbk(), state),
              std::make_tuple(VARIANT_TRUE, std::string("交报告"), VARIANT_TRUE, std::string("/usr/bin/true"),
                              std::string("-x"), kReminderPending));
    // A marker value: the lookup one second off must find nothing and leave state alone. S_FALSE
    // thus also means that no reminder has exactly this time.
    state = 99;
    EXPECT_EQ(calendar->GetReminder(2026, 3, 12, 14, 5, 1, &prompt, text.Out(), &run, program.Out(),
                                    parameters.Out(), &state),
              S_FALSE);
    EXPECT_EQ(state, 99);
    EXPECT_EQ(calendar->DeleteReminder(2026, 3, 12, 14, 5, 0, VARIANT_TRUE), S_OK);
    EXPECT_EQ(calendar->GetReminderTimes(2026, 3, 12, text.Out()), S_OK);
    EXPECT_EQ(text.Gbk(), "08:00:30");
    // Hours end at 23; a bad time gives E_INVALIDARG although the folder is there.
    EXPECT_EQ(calendar->SetReminder(2026, 3, 12, 24, 0, 0, VARIANT_TRUE, ScopedBstr("x"), VARIANT_FALSE,
                                    ScopedBstr(""), ScopedBstr(""), VARIANT_TRUE),
              E_INVALIDARG);

    EXPECT_EQ(calendar->GoToDate(2027, 1, 2), S_OK);
    ASSERT_EQ(folder.shown.size(), 1u);
    EXPECT_EQ(folder.shown[0], std::make_tuple(2027, 1, 2));
}

}  // namespace
