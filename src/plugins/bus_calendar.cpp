/*
 * Answers bus calls about dates, lunar dates, day notes and reminders by passing them to the
 * calendar object in m_calendar. A call goes on to the calendar only if Allowed agrees; its
 * HRESULT then goes to Check, directly or through Done, and the COM values are turned into Qt ones
 * for the reply. Setting a note or reminder also charges its texts through ChargeEntry before
 * anything is written. That charge may call back into StillThere, to learn which entries charged
 * earlier still exist.
 */
#include "plugins/bus_calendar.h"

#include "platform/com_text.h"
#include "plugins/automation_bus_names.h"

namespace {

// VARIANT_TRUE is -1, not 1, so a bool is mapped explicitly rather than converted.
VARIANT_BOOL Flag(bool value)
{
    return value ? VARIANT_TRUE : VARIANT_FALSE;
}

std::size_t TextBytes(const QString& text)
{
    // QString's size counts UTF-16 units, not characters: "abc" gives 6 bytes, and a character
    // outside the basic plane gives 4.
    return static_cast<std::size_t>(text.size()) * sizeof(char16_t);
}

}  // namespace

BusCalendar::BusCalendar(AutomationObjects& objects, const QString& client, ComPtr<IUnknown> object)
    : BusObject(objects, client, object)
{
    object->QueryInterface(IID_ITKCalendar, m_calendar.OutVoid());
}

// S_FALSE is a success code too, so passing Check is not enough: true means exactly S_OK, and
// S_FALSE gives false.
bool BusCalendar::Done(HRESULT hr)
{
    return Check(hr) && hr == S_OK;
}

bool BusCalendar::IsLeapYear(short year)
{
    // The result has its value before the call, so a call that Allowed turns down still returns
    // something defined. The other queries here start from 0 or an empty text in the same way.
    VARIANT_BOOL leap = VARIANT_FALSE;
    if (Allowed()) Check(m_calendar->IsLeapYear(year, &leap));
    return leap == VARIANT_TRUE;
}

int BusCalendar::GetDayOfWeek(short y, short m, short d)
{
    std::int32_t weekday = 0;
    if (Allowed()) Check(m_calendar->GetDayOfWeek(y, m, d, &weekday));
    return weekday;
}

int BusCalendar::GetMonthDays(short y, short m)
{
    std::int32_t days = 0;
    if (Allowed()) Check(m_calendar->GetMonthDays(y, m, &days));
    return days;
}

int BusCalendar::GetLunarMonthDays(short lunarYear, short lunarMonth)
{
    std::int32_t days = 0;
    if (Allowed()) Check(m_calendar->GetLunarMonthDays(lunarYear, lunarMonth, &days));
    return days;
}

int BusCalendar::GetLunarYearDays(short lunarYear)
{
    std::int32_t days = 0;
    if (Allowed()) Check(m_calendar->GetLunarYearDays(lunarYear, &days));
    return days;
}

int BusCalendar::GetLunarLeapMonth(short lunarYear)
{
    std::int32_t month = 0;
    if (Allowed()) Check(m_calendar->GetLunarLeapMonth(lunarYear, &month));
    return month;
}

QString BusCalendar::GetLunarYearText(short lunarYear)
{
    ScopedBstr text;
    if (Allowed()) Check(m_calendar->GetLunarYearText(lunarYear, text.Out()));
    return text.Text();
}

QString BusCalendar::GetLunarMonthText(short lunarMonth, bool traditional)
{
    ScopedBstr text;
    if (Allowed()) Check(m_calendar->GetLunarMonthText(lunarMonth, Flag(traditional), text.Out()));
    return text.Text();
}

QString BusCalendar::GetLunarDayText(short lunarDay)
{
    ScopedBstr text;
    if (Allowed()) Check(m_calendar->GetLunarDayText(lunarDay, text.Out()));
    return text.Text();
}

int BusCalendar::GetDaysBetween(short y1, short m1, short d1, short y0, short m0, short d0)
{
    std::int32_t days = 0;
    if (Allowed()) Check(m_calendar->GetDaysBetween(y1, m1, d1, y0, m0, d0, &days));
    return days;
}

// Qt sends non-const reference parameters back as further reply values after the return value, so
// a client receives the solar term first, then lunar year, month and day. Changing the order of
// the parameters changes the reply.
int BusCalendar::SolarToLunar(short y, short m, short d, int& lunarYear, int& lunarMonth, int& lunarDay)
{
    std::int32_t date[3] = {}, term = 0;
    if (Allowed()) Check(m_calendar->SolarToLunar(y, m, d, &date[0], &date[1], &date[2], &term));
    lunarYear = date[0], lunarMonth = date[1], lunarDay = date[2];
    return term;
}

void BusCalendar::LunarToSolar(short lunarYear, short lunarMonth, short lunarDay, int& y, int& m, int& d)
{
    // The date starts as 0, 0, 0, which is no calendar date, and that is what goes out when the
    // calendar was not asked.
    std::int32_t date[3] = {};
    if (Allowed()) Check(m_calendar->LunarToSolar(lunarYear, lunarMonth, lunarDay, &date[0], &date[1], &date[2]));
    y = date[0], m = date[1], d = date[2];
}

void BusCalendar::DaysToLunar(int days, int& lunarYear, int& lunarMonth, int& lunarDay)
{
    std::int32_t date[3] = {};
    if (Allowed()) Check(m_calendar->DaysToLunar(days, &date[0], &date[1], &date[2]));
    lunarYear = date[0], lunarMonth = date[1], lunarDay = date[2];
}

int BusCalendar::LunarToDays(short lunarYear, short lunarMonth, short lunarDay)
{
    std::int32_t days = 0;
    if (Allowed()) Check(m_calendar->LunarToDays(lunarYear, lunarMonth, lunarDay, &days));
    return days;
}

void BusCalendar::DaysToSolar(int days, int& y, int& m, int& d)
{
    std::int32_t date[3] = {};
    if (Allowed()) Check(m_calendar->DaysToSolar(days, &date[0], &date[1], &date[2]));
    y = date[0], m = date[1], d = date[2];
}

int BusCalendar::GetSolarTerm(short y, short m, short d)
{
    std::int32_t term = 0;
    if (Allowed()) Check(m_calendar->GetSolarTerm(y, m, d, &term));
    return term;
}

QString BusCalendar::GetDayLabel(short y, short m, short d, bool& isTerm)
{
    VARIANT_BOOL term = VARIANT_FALSE;
    ScopedBstr text;
    if (Allowed()) Check(m_calendar->GetDayLabel(y, m, d, &term, text.Out()));
    isTerm = term == VARIANT_TRUE;
    return text.Text();
}

bool BusCalendar::GetDayNote(short y, short m, short d, QString& text)
{
    ScopedBstr note;
    const bool found = Allowed() && Done(m_calendar->GetDayNote(y, m, d, note.Out()));
    // Assigned whether or not a note was found, because text is part of the reply either way.
    text = note.Text();
    return found;
}

bool BusCalendar::SetDayNote(short y, short m, short d, const QString& text, bool save)
{
    // The order matters: a refused charge ends the chain before the calendar is touched. The key
    // has zeros for the time, so a day has one note entry, and writing it again replaces its
    // charge instead of adding another. The charge is made whatever save says.
    return Allowed() && ChargeEntry({false, {y, m, d, 0, 0, 0}}, TextBytes(text)) &&
           Done(m_calendar->SetDayNote(y, m, d, ScopedBstr::FromText(text), Flag(save)));
}

bool BusCalendar::DeleteDayNote(short y, short m, short d, bool save)
{
    // Deleting gives no bytes back at once. ChargeSchedule forgets the entry later, when a bound
    // would be passed and StillThere no longer finds it.
    return Allowed() && Done(m_calendar->DeleteDayNote(y, m, d, Flag(save)));
}

bool BusCalendar::GetReminderTimes(short y, short m, short d, QString& times)
{
    ScopedBstr text;
    const bool found = Allowed() && Done(m_calendar->GetReminderTimes(y, m, d, text.Out()));
    times = text.Text();
    return found;
}

bool BusCalendar::GetReminder(short y, short m, short d, short h, short mi, short s, bool& prompt, QString& text,
                              bool& run, QString& program, QString& parameters, int& state)
{
    // The calendar writes VARIANT_BOOL, BSTR and 32-bit values, so they land in locals first and
    // are converted afterwards. In both arrays the order is that of the calendar's parameters:
    // prompt then run, and text, program, parameters.
    VARIANT_BOOL flags[2] = {VARIANT_FALSE, VARIANT_FALSE};
    ScopedBstr texts[3];
    std::int32_t number = 0;
    const bool found = Allowed() && Done(m_calendar->GetReminder(y, m, d, h, mi, s, &flags[0], texts[0].Out(),
                                                                 &flags[1], texts[1].Out(), texts[2].Out(), &number));
    prompt = flags[0] == VARIANT_TRUE;
    run = flags[1] == VARIANT_TRUE;
    text = texts[0].Text();
    program = texts[1].Text();
    parameters = texts[2].Text();
    state = number;
    return found;
}

bool BusCalendar::SetReminder(short y, short m, short d, short h, short mi, short s, bool prompt,
                              const QString& text, bool run, const QString& program, const QString& parameters,
                              bool save)
{
    // All three texts count towards the one entry: "abc", "ls" and an empty parameter text make 6
    // + 4 + 0 = 10 bytes, to which ChargeSchedule adds the entry's own share.
    const std::size_t bytes = TextBytes(text) + TextBytes(program) + TextBytes(parameters);
    // The key holds the full time down to the second, so two reminders on one day are separate
    // entries, and the first field keeps a reminder at midnight apart from that day's note.
    return Allowed() && ChargeEntry({true, {y, m, d, h, mi, s}}, bytes) &&
           Done(m_calendar->SetReminder(y, m, d, h, mi, s, Flag(prompt), ScopedBstr::FromText(text), Flag(run),
                                        ScopedBstr::FromText(program), ScopedBstr::FromText(parameters),
                                        Flag(save)));
}

bool BusCalendar::DeleteReminder(short y, short m, short d, short h, short mi, short s, bool save)
{
    return Allowed() && Done(m_calendar->DeleteReminder(y, m, d, h, mi, s, Flag(save)));
}

bool BusCalendar::GoToDate(short y, short m, short d)
{
    return Allowed() && Done(m_calendar->GoToDate(y, m, d));
}

bool BusCalendar::ChargeEntry(const ScheduleEntry& entry, std::size_t bytes)
{
    // The callback captures this, which is sound because ChargeSchedule uses it only during the
    // call and does not store it.
    if (m_objects.ChargeSchedule(entry, bytes, [this](const ScheduleEntry& held) { return StillThere(held); }))
        return true;
    // Once an error reply is sent, Qt drops the slot's own return value; the false serves to stop
    // the caller's chain before it writes.
    sendErrorReply(kBusErrorLimitReached, QStringLiteral("the schedule holds too much that clients wrote"));
    return false;
}

// Asks the calendar directly, without Allowed or Check, because a missing entry is an ordinary
// answer here and no failure of the client's call. Any result but S_OK counts as gone, and the
// entry's bytes are then given back.
bool BusCalendar::StillThere(const ScheduleEntry& entry)
{
    const auto& at = entry.at;
    if (!entry.reminder) {
        ScopedBstr note;
        // A note that exists but is empty counts as gone too.
        return m_calendar->GetDayNote(at[0], at[1], at[2], note.Out()) == S_OK && !note.Text().isEmpty();
    }
    // The calendar needs somewhere to put the reminder's fields, but only its result code is used.
    VARIANT_BOOL flags[2];
    ScopedBstr texts[3];
    std::int32_t state = 0;
    return m_calendar->GetReminder(at[0], at[1], at[2], at[3], at[4], at[5], &flags[0], texts[0].Out(), &flags[1],
                                   texts[1].Out(), texts[2].Out(), &state) == S_OK;
}
