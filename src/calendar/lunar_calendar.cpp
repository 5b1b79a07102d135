/*
 * Converts between Gregorian and lunar dates by way of a single day count and labels days for the
 * month grid. SolarToLunar turns a date into a count and takes whole lunar years and months off
 * it; LunarToSolar adds them up again and walks the Gregorian calendar. Month sizes, leap months
 * and solar terms come from tables indexed directly by year, so years must lie within the range
 * those tables cover.
 */
#include "calendar/lunar_calendar.h"

#include "calendar/lunar_tables.h"
#include "common/string_helpers.h"

#include <cstring>

namespace {

// Day 49 of the count is lunar 1901-01-01; the days before it are the end of lunar 1900.
constexpr int kFirstLunarNewYear = 49;

constexpr const char* kStems[] = {"甲", "乙", "丙", "丁", "戊", "己", "庚", "辛", "壬", "癸"};
constexpr const char* kBranches[] = {"子", "丑", "寅", "卯", "辰", "巳", "午", "未", "申", "酉", "戌", "亥"};
constexpr const char* kAnimals[] = {"鼠", "牛", "虎", "兔", "龙", "蛇", "马", "羊", "猴", "鸡", "狗", "猪"};
constexpr const char* kMonthDigits[] = {"正", "二", "三", "四", "五", "六", "七", "八", "九", "十"};
constexpr const char* kDayPrefixes[] = {"初", "十", "廿", "三"};
constexpr const char* kDayDigits[] = {"一", "二", "三", "四", "五", "六", "七", "八", "九", "十"};
constexpr const char* kTermNames[] = {"小寒", "大寒", "立春", "雨水", "惊蛰", "春分", "清明", "谷雨",
                                      "立夏", "小满", "芒种", "夏至", "小暑", "大暑", "立秋", "处暑",
                                      "白露", "秋分", "寒露", "霜降", "立冬", "小雪", "大雪", "冬至"};

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The leap day counts from March on, since a date in January or February comes before it.
int LeapDay(int year, int month)
{
    return IsLeapYear(year) && month > 2 ? 1 : 0;
}

// Days from 0001-01-01 (day 1) in the proleptic Gregorian calendar.
long DayOrdinal(int year, int month, int day)
{
    static constexpr int kCumulative[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    // Whole years before this one give 365 days each plus their leap days. From 1901-01-01 to
    // 1901-02-19 the year part cancels out and 31 + 19 - 1 = 49 remains, which is
    // kFirstLunarNewYear.
    const long y = year - 1;
    return 365 * y + y / 4 - y / 100 + y / 400 + kCumulative[month - 1] + LeapDay(year, month) + day;
}

}  // namespace

int GetDayOfWeek(WORD year, WORD month, WORD day)
{
    // Days before each month of a common year, modulo 7: March has 59 before it, which leaves 3.
    static constexpr int kOffsets[] = {0, 3, 3, 6, 1, 4, 6, 2, 5, 0, 3, 5};
    const int y = year - 1;
    // A year of 365 days is 52 weeks and one day, so y % 7 can stand for 365 * y. For 1901-01-01:
    // 3 + 475 - 19 + 4 + 0 + 1 = 464, and 464 % 7 = 2, a Tuesday.
    return (y % 7 + y / 4 - y / 100 + y / 400 + kOffsets[month - 1] + day + LeapDay(year, month)) % 7;
}

WORD GetMonthDays(WORD year, WORD month)
{
    static constexpr WORD kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

WORD GetLunarLeapMonth(WORD lunarYear)
{
    const int i = lunarYear - kLunarFirstYear;
    // One byte serves two years, the earlier in its high half: 1901 and 1902 share byte 0.
    const BYTE pair = kLunarLeapMonths[i / 2];
    return i % 2 == 0 ? pair >> 4 : pair & 0x0F;
}

DWORD GetLunarMonthDays(WORD lunarYear, WORD lunarMonth)
{
    if (lunarYear < kLunarFirstYear) return 30;
    const WORD sizes = kLunarMonthSizes[lunarYear - kLunarFirstYear];
    const int leap = GetLunarLeapMonth(lunarYear);
    // Months are stored from bit 15 downwards, a set bit meaning 30 days. A leap month takes the
    // bit after the month it follows and pushes later months down by one: with leap month 4, month
    // 4 is bit 12, the leap month bit 11 and month 5 bit 10.
    const int bit = leap != 0 && lunarMonth > leap ? 15 - lunarMonth : 16 - lunarMonth;
    DWORD days = (sizes >> bit) & 1 ? 30 : 29;
    if (lunarMonth == leap) days |= static_cast<DWORD>((sizes >> (bit - 1)) & 1 ? 30 : 29) << 16;
    return days;
}

DWORD GetLunarYearDays(WORD lunarYear)
{
    DWORD total = 0;
    for (WORD month = 1; month <= 12; ++month) {
        const DWORD days = GetLunarMonthDays(lunarYear, month);
        // Both words are added, so a leap month's days count towards the year.
        total += (days & 0xFFFF) + (days >> 16);
    }
    return total;
}

void FormatLunarYear(WORD lunarYear, char* out)
{
    // Lunar year 4 was a 甲子 year.
    const int cycle = lunarYear - 4;
    // Stem and branch run in cycles of 10 and 12. For 2008 the cycle is 2004, giving stem 4 and
    // branch 0: 戊子, the year of 鼠. Years before 4 would make the indexes negative.
    std::strcpy(out, kStems[cycle % 10]);
    std::strcat(out, kBranches[cycle % 12]);
    std::strcat(out, " ");
    std::strcat(out, kAnimals[cycle % 12]);
    std::strcat(out, "年");
}

void FormatLunarMonth(WORD lunarMonth, char* out, BOOL traditional)
{
    if (lunarMonth >= 11) {
        std::strcpy(out, lunarMonth == 11 ? "十一月" : "十二月");
        return;
    }
    // The full-width blank brings the short names to the three-character width of 十一月 and 十二月.
    std::strcpy(out, "　");
    std::strcat(out, lunarMonth == 1 && !traditional ? "一" : kMonthDigits[lunarMonth - 1]);
    std::strcat(out, "月");
}

void FormatLunarDay(WORD lunarDay, char* out)
{
    // These two do not fit the prefix and digit pattern: 20 would come out as 十十 and 30 as 廿十.
    if (lunarDay == 20 || lunarDay == 30) {
        std::strcpy(out, lunarDay == 20 ? "二十" : "三十");
        return;
    }
    // Subtracting one keeps day 10 with the first prefix: 9 / 10 = 0 and 9 % 10 = 9 give 初十, while
    // day 21 gives 廿一.
    std::strcpy(out, kDayPrefixes[(lunarDay - 1) / 10]);
    std::strcat(out, kDayDigits[(lunarDay - 1) % 10]);
}

long GetDaysBetween(WORD y1, WORD m1, WORD d1, WORD y0, WORD m0, WORD d0)
{
    return DayOrdinal(y1, m1, d1) - DayOrdinal(y0, m0, d0);
}

void DaysToLunarDate(WORD* lunarYear, WORD* lunarMonth, WORD* lunarDay, int days)
{
    // The tables begin with lunar 1901, so earlier days are worked out here: day 0 is the 11th of
    // month 11 and day 48 the 30th of month 12.
    if (days < kFirstLunarNewYear) {
        // Lunar 1900: the 11th month began on 1900-12-22 and the 12th on 1901-01-20.
        *lunarYear = 1900;
        *lunarMonth = days < 19 ? 11 : 12;
        *lunarDay = static_cast<WORD>(days < 19 ? days + 11 : days - 18);
        return;
    }
    DWORD rest = days - kFirstLunarNewYear;
    WORD year = kLunarFirstYear;
    // rest stays zero-based, and ends below the length of the year reached, so the month loop
    // below stops by month 12.
    while (rest >= GetLunarYearDays(year))
        rest -= GetLunarYearDays(year++);
    WORD month = 1;
    for (;; ++month) {
        const DWORD sizes = GetLunarMonthDays(year, month);
        if (rest < (sizes & 0xFFFF)) break;
        rest -= sizes & 0xFFFF;
        // The leap month is used up before month advances, so its days carry the same month number
        // and start again at 1. If month 4 has 30 days and a leap month follows, a rest of 30
        // becomes the first day of month 4 again.
        if (month == GetLunarLeapMonth(year)) {
            if (rest < (sizes >> 16)) break;
            rest -= sizes >> 16;
        }
    }
    *lunarYear = year;
    *lunarMonth = month;
    *lunarDay = static_cast<WORD>(rest + 1);
}

int LunarDateToDays(WORD lunarYear, WORD lunarMonth, WORD lunarDay)
{
    // Starting one day early makes up for lunarDay counting from 1: lunar 1901-01-01 gives 48 + 1
    // = 49.
    int days = kFirstLunarNewYear - 1;
    for (WORD year = kLunarFirstYear; year < lunarYear; ++year)
        days += GetLunarYearDays(year);
    for (WORD month = 1; month < lunarMonth; ++month) {
        const DWORD sizes = GetLunarMonthDays(lunarYear, month);
        days += (sizes & 0xFFFF) + (sizes >> 16);
    }
    return days + lunarDay;
}

void DaysToSolarDate(WORD* year, WORD* month, WORD* day, int days)
{
    WORD y = 1901;
    // days is the zero-based remainder throughout. Day 49 stays in 1901, loses January's 31 and
    // leaves 18, which is February 19.
    while (days >= (IsLeapYear(y) ? 366 : 365))
        days -= IsLeapYear(y++) ? 366 : 365;
    WORD m = 1;
    while (days >= GetMonthDays(y, m))
        days -= GetMonthDays(y, m++);
    *year = y;
    *month = m;
    *day = static_cast<WORD>(days + 1);
}

int GetSolarTermIndex(WORD year, WORD month, WORD day)
{
    const BYTE termDays = kSolarTermDays[(year - kLunarFirstYear) * 12 + month - 1];
    // Both term days are stored as distances from the 15th, the first counted back in the high
    // half and the second forward in the low half. Halves of 9 and 6 put the terms on the 6th and
    // the 21st.
    const int termDay = day >= 15 ? 15 + (termDays & 0x0F) : 15 - (termDays >> 4);
    if (day != termDay) return 0;
    // January's terms are 1 and 2, December's 23 and 24.
    return 2 * month - 1 + (day > 15 ? 1 : 0);
}

const char* SolarTermName(int term)
{
    return term >= 1 && term <= 24 ? kTermNames[term - 1] : "";
}

int SolarToLunar(WORD year, WORD month, WORD day, WORD* lunarYear, WORD* lunarMonth, WORD* lunarDay)
{
    DaysToLunarDate(lunarYear, lunarMonth, lunarDay,
                    static_cast<int>(GetDaysBetween(year, month, day, 1901, 1, 1)));
    return GetSolarTermIndex(year, month, day);
}

void LunarToSolar(WORD lunarYear, WORD lunarMonth, WORD lunarDay, WORD* year, WORD* month, WORD* day)
{
    DaysToSolarDate(year, month, day, LunarDateToDays(lunarYear, lunarMonth, lunarDay));
}

std::string GetDayLabel(WORD year, WORD month, WORD day, BOOL* isTerm)
{
    WORD lunarYear = 0, lunarMonth = 0, lunarDay = 0;
    const int term = SolarToLunar(year, month, day, &lunarYear, &lunarMonth, &lunarDay);
    *isTerm = term != 0;
    if (term != 0) return SolarTermName(term);
    char text[16];
    FormatLunarDay(lunarDay, text);
    // The month name overwrites the day name in the same buffer; its 7 bytes fit.
    if (std::strcmp(text, "初一") == 0) FormatLunarMonth(lunarMonth, text, TRUE);
    // Only ASCII blanks go: the full-width one before a short month name stays.
    return std::string(TrimWhiteSpace(text));
}
