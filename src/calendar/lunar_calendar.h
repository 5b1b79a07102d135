#pragma once
// Gregorian and Chinese lunar dates, day numbers, the 24 solar terms and the Chinese texts of lunar
// years, months and days, for the years 1901 to 2050. Day numbers count from 1901-01-01 (day 0).
// A day of a leap month carries the number of the month it follows. Texts are GBK.
#include "platform/win_types.h"

#include <string>

// 0 Sunday .. 6 Saturday.
int GetDayOfWeek(WORD year, WORD month, WORD day);
// 28 to 31; 0 for a month outside 1..12.
WORD GetMonthDays(WORD year, WORD month);
// Low word: the month's days; high word: the days of the leap month after it, 0 when none. 30 for
// years before 1901.
DWORD GetLunarMonthDays(WORD lunarYear, WORD lunarMonth);
DWORD GetLunarYearDays(WORD lunarYear);
// The month a leap month follows, 0 when the year has none.
WORD GetLunarLeapMonth(WORD lunarYear);

// "戊子 鼠年"; out holds at least 10 bytes.
void FormatLunarYear(WORD lunarYear, char* out);
// "　正月" .. "　十月", "十一月", "十二月"; month 1 is "　一月" when traditional is FALSE. out: 7 bytes.
void FormatLunarMonth(WORD lunarMonth, char* out, BOOL traditional);
// "初一" .. "三十"; out: 5 bytes.
void FormatLunarDay(WORD lunarDay, char* out);

// Days from (y0, m0, d0) to (y1, m1, d1); negative when the first date is later.
long GetDaysBetween(WORD y1, WORD m1, WORD d1, WORD y0, WORD m0, WORD d0);
// Fills the lunar date and returns the solar term of that day (0 none).
int SolarToLunar(WORD year, WORD month, WORD day, WORD* lunarYear, WORD* lunarMonth, WORD* lunarDay);
// A date in the month number of a leap month is taken in the first month of that number.
void LunarToSolar(WORD lunarYear, WORD lunarMonth, WORD lunarDay, WORD* year, WORD* month, WORD* day);
void DaysToLunarDate(WORD* lunarYear, WORD* lunarMonth, WORD* lunarDay, int days);
int LunarDateToDays(WORD lunarYear, WORD lunarMonth, WORD lunarDay);
void DaysToSolarDate(WORD* year, WORD* month, WORD* day, int days);
// 1 (小寒) .. 24 (冬至) when the day is a solar term, else 0.
int GetSolarTermIndex(WORD year, WORD month, WORD day);
// "小寒" .. "冬至" for 1..24, "" otherwise.
const char* SolarTermName(int term);

// The month grid's label of a day: the solar term's name on a term day (isTerm TRUE), else the lunar
// month's name on its first day, else the lunar day's name.
std::string GetDayLabel(WORD year, WORD month, WORD day, BOOL* isTerm);
