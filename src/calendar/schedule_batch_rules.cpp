/*
 * Turns the batch form into a list of solar days and puts a note, a reminder or both on each of
 * them in the schedule book. CollectBatchDays reads the date fields into Dates, checks the choices
 * and the content, then lets CollectByMode pick the walk for the mode: one date, a repeated day or
 * a range. The first failed check travels back up as a refusal, and an empty optional means
 * success. ScheduleBatch::Apply touches the book only once the list is complete.
 */
#include "calendar/schedule_batch_rules.h"

#include "calendar/lunar_calendar.h"
#include "calendar/schedule_texts.h"
#include "common/string_helpers.h"

namespace {

// Bounds of the year fields; January 1 of the first year is also where CollectRange starts its day
// numbers.
constexpr int kFirstYear = 1901, kLastYear = 2050;
constexpr const char* kWrongDate = "日期输入不对,请重新输入.";

using Refusal = std::optional<ScheduleBatchRefusal>;
using Days = std::vector<ScheduleBatchDay>;

// The form's number fields in the order they are read, with their ranges.
struct NumberField {
    const std::string* text;
    int id, lowest, highest;
};

// Accepts trimmed decimal text with an optional leading sign, the range including both ends. For 1
// to 12, "+7" gives 7, while "13", "7a" and a lone "-" are refused. *value is written only on
// success.
Refusal ReadNumber(const NumberField& field, int* value)
{
    const std::string text(TrimWhiteSpace(*field.text));
    long long typed = 0;
    // At most nine characters, sign included, so std::stoll below cannot overflow.
    bool number = !text.empty() && text.size() <= 9;
    for (std::size_t i = 0; number && i < text.size(); ++i) {
        const bool sign = i == 0 && (text[i] == '-' || text[i] == '+') && text.size() > 1;
        number = sign || (text[i] >= '0' && text[i] <= '9');
    }
    if (number) typed = std::stoll(text);
    if (number && typed >= field.lowest && typed <= field.highest) {
        *value = static_cast<int>(typed);
        return std::nullopt;
    }
    return ScheduleBatchRefusal{"请输入一个在 " + std::to_string(field.lowest) + " 和 " +
                                    std::to_string(field.highest) + " 之间的整数。",
                                field.id};
}

struct Dates {
    int date[3], start[3], end[3];
};

// Stops at the first refusal, going through date, start, end. The mode isn't looked at, so the
// fields it doesn't use must hold numbers in range too.
Refusal ReadDates(const ScheduleBatchForm& form, Dates* dates)
{
    const int ids[3][3] = {{IDC_BATCH_YEAR, IDC_BATCH_MONTH, IDC_BATCH_DAY},
                           {IDC_BATCH_START_YEAR, IDC_BATCH_START_MONTH, IDC_BATCH_START_DAY},
                           {IDC_BATCH_END_YEAR, IDC_BATCH_END_MONTH, IDC_BATCH_END_DAY}};
    const std::string* texts[3] = {form.date, form.start, form.end};
    int* values[3] = {dates->date, dates->start, dates->end};
    static constexpr int kLowest[3] = {kFirstYear, 1, 1}, kHighest[3] = {kLastYear, 12, 31};
    for (int group = 0; group < 3; ++group)
        for (int part = 0; part < 3; ++part)
            if (Refusal refused = ReadNumber({&texts[group][part], ids[group][part], kLowest[part], kHighest[part]},
                                             &values[group][part]))
                return refused;
    return std::nullopt;
}

int MonthLength(bool lunar, int year, int month)
{
    // Only the low 16 bits are the day count; anything above them would inflate the length.
    if (lunar) return static_cast<int>(GetLunarMonthDays(year, month) & 0xFFFF);
    return GetMonthDays(year, month);
}

// The list holds solar dates in every mode, so a lunar date is converted here. Callers first check
// that the month has that day.
void AddDay(bool lunar, int year, int month, int day, Days* days)
{
    if (!lunar) {
        days->push_back({year, month, day});
        return;
    }
    WORD y = 0, m = 0, d = 0;
    LunarToSolar(year, month, day, &y, &m, &d);
    days->push_back({y, m, d});
}

// The day in each month of the years (every month between the start and end months when monthly)
// that has it.
void CollectRepeated(bool lunar, bool monthly, const Dates& dates, Days* days)
{
    const int startYear = dates.start[0], endYear = dates.end[0];
    for (int year = startYear; year <= endYear; ++year) {
        // Monthly runs cut the first and last years short: November 2023 to February 2024 gives
        // months 11 to 12, then 1 to 2. In yearly modes both bounds are the typed month, so the
        // inner loop runs once a year.
        const int first = !monthly ? dates.date[1] : year == startYear ? dates.start[1] : 1;
        const int last = !monthly ? dates.date[1] : year == endYear ? dates.end[1] : 12;
        // A month too short for the day is passed over, not refused: solar day 31 over those four
        // months gives December 31 and January 31.
        for (int month = first; month <= last; ++month)
            if (dates.date[2] <= MonthLength(lunar, year, month)) AddDay(lunar, year, month, dates.date[2], days);
    }
}

Refusal CheckRangeDays(const Dates& dates)
{
    const int startLength = GetMonthDays(dates.start[0], dates.start[1]);
    if (dates.start[2] > startLength)
        return ScheduleBatchRefusal{FormatScheduleText("输入日期不正确,这个月日期最多是 %d 天", startLength),
                                    IDC_BATCH_START_DAY};
    const int endLength = GetMonthDays(dates.end[0], dates.end[1]);
    if (dates.end[2] > endLength)
        return ScheduleBatchRefusal{FormatScheduleText("输入日期不正确,这个月日期最多是 %d 天", endLength),
                                    IDC_BATCH_END_DAY};
    return std::nullopt;
}

// Every day from the start date to the end date, or only those of one day of the week (0 Sunday).
void CollectRange(const Dates& dates, int weekday, Days* days)
{
    // Both ends become day counts from January 1, 1901, so adding one crosses month and year ends.
    // DaysToSolarDate must count from the same day to give the dates back. An end before the start
    // yields no days.
    const long first = GetDaysBetween(dates.start[0], dates.start[1], dates.start[2], kFirstYear, 1, 1);
    const long last = GetDaysBetween(dates.end[0], dates.end[1], dates.end[2], kFirstYear, 1, 1);
    for (long number = first; number <= last; ++number) {
        WORD y = 0, m = 0, d = 0;
        DaysToSolarDate(&y, &m, &d, static_cast<int>(number));
        if (weekday < 0 || GetDayOfWeek(y, m, d) == weekday) days->push_back({y, m, d});
    }
}

// Expects a mode already checked by CollectBatchDays, because the default branch takes whatever is
// left as a daily range.
Refusal CollectByMode(int mode, const Dates& dates, Days* days)
{
    const bool lunar = mode >= kBatchLunarDate && mode <= kBatchLunarMonthly;
    switch (mode) {
        case kBatchSolarDate:
        case kBatchLunarDate:
            if (dates.date[2] > MonthLength(lunar, dates.date[0], dates.date[1]))
                return ScheduleBatchRefusal{kWrongDate, IDC_BATCH_DAY};
            AddDay(lunar, dates.date[0], dates.date[1], dates.date[2], days);
            return std::nullopt;
        case kBatchSolarYearly:
        case kBatchLunarYearly:
        case kBatchSolarMonthly:
        case kBatchLunarMonthly:
            CollectRepeated(lunar, mode == kBatchSolarMonthly || mode == kBatchLunarMonthly, dates, days);
            return std::nullopt;
        case kBatchWeekly:
            if (dates.date[2] > 7)
                return ScheduleBatchRefusal{"请输入周一至周七,数学必须界于 1 - 7 之间!", IDC_BATCH_DAY};
            [[fallthrough]];
        default:
            if (Refusal refused = CheckRangeDays(dates)) return refused;
            // The weekly day field runs from 1, Monday, to 7, Sunday. Sunday is 0 in CollectRange,
            // hence 7 % 7 = 0; -1 turns the weekday filter off.
            CollectRange(dates, mode == kBatchWeekly ? dates.date[2] % 7 : -1, days);
            return std::nullopt;
    }
}

bool HasNote(int category)
{
    return category == kBatchNotes || category == kBatchNotesAndReminders;
}

bool HasReminder(int category)
{
    return category == kBatchReminders || category == kBatchNotesAndReminders;
}

}  // namespace

// The flag groups stand in the order date, start, end, each as year, month, day, and {} leaves a
// group off. Yearly modes thus take month and day from the date and only years from the range.
ScheduleBatchLayout BatchModeLayout(int mode)
{
    const char* const day = "日";
    switch (mode) {
        case kBatchSolarDate:
        case kBatchLunarDate:
            return {{"年", "月", day}, {true, true, true}, {}, {}, "", false};
        case kBatchSolarYearly:
            return {{"年", "月", day}, {false, true, true}, {true, false, false}, {true, false, false}, "", false};
        case kBatchLunarYearly:
            return {{"年", "农历月", "农历日"}, {false, true, true}, {true, false, false}, {true, false, false}, "",
                    false};
        case kBatchSolarMonthly:
            return {{"年", "月", day}, {false, false, true}, {true, true, false}, {true, true, false}, "", false};
        case kBatchLunarMonthly:
            return {{"年", "农历月", "农历日"}, {false, false, true}, {true, true, false}, {true, true, false}, "",
                    false};
        case kBatchWeekly:
            return {{"年", "月", "星期几"},
                    {false, false, true},
                    {true, true, true},
                    {true, true, true},
                    "提示:输入1表示周一，2表示周二，3表示周三，4表示周四，5表示周五，6表示周六，7表示周日",
                    false};
        case kBatchDaily:
            return {{"年", "月", day}, {}, {true, true, true}, {true, true, true}, "", false};
        default:
            return {{"年", "月", day}, {}, {}, {}, "", true};
    }
}

// *days is replaced only on success. Number fields are checked first: with a bad year and no
// category chosen, the year is what gets reported.
std::optional<ScheduleBatchRefusal> CollectBatchDays(const ScheduleBatchForm& form, std::vector<ScheduleBatchDay>* days)
{
    Dates dates{};
    if (Refusal refused = ReadDates(form, &dates)) return refused;
    if (form.category < kBatchNotes || form.category > kBatchNotesAndReminders)
        return ScheduleBatchRefusal{"您还没有选择安排与提醒类别.", IDC_BATCH_CATEGORY};
    if (form.mode < kBatchSolarDate || form.mode > kBatchDaily)
        return ScheduleBatchRefusal{"您还没有选择安排与提醒方式.", IDC_BATCH_MODE};
    if (HasNote(form.category) && TrimRightWhiteSpace(form.note).empty())
        return ScheduleBatchRefusal{"您安排与提醒类别中选择了安排或安排与提醒,请输入安排内容!", IDC_BATCH_NOTE};
    if (HasReminder(form.category) && form.fields.program.empty() && form.fields.text.empty())
        return ScheduleBatchRefusal{"提示内容或命令名称至少要填一项!", IDC_BATCH_PROMPT_TEXT};
    Days collected;
    if (Refusal refused = CollectByMode(form.mode, dates, &collected)) return refused;
    *days = std::move(collected);
    return std::nullopt;
}

std::optional<ScheduleBatchRefusal> ScheduleBatch::Apply(const ScheduleBatchForm& form, std::vector<ScheduleBatchDay>* days)
{
    Days collected;
    if (Refusal refused = CollectBatchDays(form, &collected)) return refused;
    for (const ScheduleBatchDay& day : collected) {
        if (HasNote(form.category)) AddDayNote(day.year, day.month, day.day, form.note);
        if (HasReminder(form.category))
            AddReminder({day.year, day.month, day.day, form.hour, form.minute, form.second}, form.fields, true);
    }
    // The changes above were made with save FALSE, so a store that rewrites a whole file does it
    // here, once for all the days.
    m_book.SaveSchedule();
    if (days != nullptr) *days = std::move(collected);
    return std::nullopt;
}

void ScheduleBatch::AddDayNote(int year, int month, int day, const std::string& text)
{
    const std::string added(TrimRightWhiteSpace(text));
    if (added.empty()) return;
    const std::string old = m_book.GetDayNote(year, month, day);
    m_book.SetDayNote(year, month, day, old.empty() ? added : added + "\r\n" + old, FALSE);
}

void ScheduleBatch::AddReminder(const DateTime& when, const ReminderRecord& fields, bool ask)
{
    // Tested left to right, so the question comes up only when asking is wanted, a callback is set
    // and that exact second is taken. In a batch, No skips just this day.
    if (ask && m_ask && m_book.m_reminders.count(MakeReminderKey(when)) != 0 &&
        !m_ask(FormatScheduleText("%04d年%02d月%02d日 %02d时%02d分%02d秒 的提醒已存在,您是否要替换?", when.year,
                                  when.month, when.day, when.hour, when.minute, when.second)))
        return;
    m_book.SetReminder(when, fields, FALSE);
}
