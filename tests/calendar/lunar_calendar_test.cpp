// The lunar calendar against a published reference for every day of 1901 to 2050, and its texts.
// data/lunar_reference.tsv comes from the npm package lunar-javascript 1.7.7 (6tail), which computes
// new moons and solar terms astronomically for Beijing time; scripts/make_lunar_tables.js made it.
#include "calendar/lunar_calendar.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>

namespace {

// Walks the solar days from 1901-01-01 to 2050-12-31 while keeping its own weekday, day count and
// lunar date, and holds the calendar functions to them in both directions. The loaded reference
// supplies just the first day of every lunar month and the days of the solar terms; the days
// between come from counting on, so a wrong start value shows on the first day. The other tests
// pin hand-picked dates, the Chinese texts and the short labels of a day. Dates compare by year,
// then month, then day, which lets them serve as map keys and in the equality checks.
struct Date {
    int year, month, day;
    auto operator<=>(const Date&) const = default;
};

struct LunarMonthStart {
    int lunarYear, lunarMonth;
    bool leap;
    int days;
};

// Both maps are keyed by solar date: monthStarts holds the first day of a lunar month, terms the
// days on which a solar term falls, with its number. A day without a term has no entry and is read
// as 0.
struct Reference {
    std::map<Date, LunarMonthStart> monthStarts;
    std::map<Date, int> terms;
};

Date ParseDate(const std::string& text)
{
    // Zeroed first, so a part that sscanf can't read stays 0.
    Date date{};
    std::sscanf(text.c_str(), "%d-%d-%d", &date.year, &date.month, &date.day);
    return date;
}

Reference LoadReference()
{
    Reference reference;
    // TOVIK_TEST_DATA must be set, since a std::string can't be built from a null pointer. A file
    // that doesn't open gives an empty reference, which the size checks of the test stop at.
    std::ifstream file(std::string(std::getenv("TOVIK_TEST_DATA")) + "/lunar_reference.tsv");
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string kind, date;
        fields >> kind >> date;
        // An "M" line goes on with lunar year, lunar month, leap flag and length in days; a line
        // of another kind is read as a term, with its number after the date.
        if (kind == "M") {
            LunarMonthStart start{};
            int leap = 0;
            fields >> start.lunarYear >> start.lunarMonth >> leap >> start.days;
            start.leap = leap != 0;
            reference.monthStarts[ParseDate(date)] = start;
        } else {
            fields >> reference.terms[ParseDate(date)];
        }
    }
    return reference;
}

// Runs a formatter that writes into the caller's buffer and returns the text as a string, so that
// EXPECT_EQ compares characters and not pointers.
std::string Text(void (*format)(WORD, char*), WORD value)
{
    char out[32] = {};
    format(value, out);
    return out;
}

// Needs its own helper because FormatLunarMonth takes the traditional flag as a third argument.
std::string MonthText(WORD month, BOOL traditional)
{
    char out[32] = {};
    FormatLunarMonth(month, out, traditional);
    return out;
}

}  // namespace

TEST(LunarCalendar, EveryDayOf1901To2050MatchesTheReference)
{
    const Reference reference = LoadReference();
    // 24 terms in each of 150 years make 3600. The month starts must number more than 12 a year,
    // as leap months add to them.
    ASSERT_EQ(reference.terms.size(), 150u * 24);
    ASSERT_GT(reference.monthStarts.size(), 150u * 12);

    // Lunar 1900's twelfth month began on 1901-01-20; the days before belong to its eleventh (from 12-22).
    LunarMonthStart current{1900, 11, false, 29};
    // Raised before its first use: 1901-01-01 becomes day 11 and 01-19 day 29. On 01-20 it reaches
    // 30, one past the 29 days of the month, just where the reference starts the next.
    int lunarDay = 10;
    std::map<int, int> leapOfYear;
    std::map<int, int> daysOfYear;
    int weekday = 1;  // 1901-01-01 was a Tuesday; the count runs back from there
    // The first pass makes this 0, the distance of 1901-01-01 from itself.
    int days = -1;
    for (WORD year = 1901; year <= 2050; ++year) {
        for (WORD month = 1; month <= 12; ++month) {
            for (WORD day = 1; day <= GetMonthDays(year, month); ++day) {
                ++days;
                weekday = (weekday + 1) % 7;
                ++lunarDay;
                const Date date{year, month, day};
                const auto start = reference.monthStarts.find(date);
                if (start != reference.monthStarts.end()) {
                    // The count has already moved past the old month's last day, so it must be
                    // that month's length plus one. This checks the reference against itself
                    // before the count starts again at 1.
                    ASSERT_EQ(lunarDay, current.days + 1) << year << "-" << month << "-" << day;
                    current = start->second;
                    lunarDay = 1;
                    if (current.leap) leapOfYear[current.lunarYear] = current.lunarMonth;
                    // A leap month adds its days to the year that holds it, so the sum is the
                    // length of the whole lunar year.
                    daysOfYear[current.lunarYear] += current.days;
                    // One DWORD carries two lengths: the ordinary month in the low word, the leap
                    // month of the same number in the high word.
                    const DWORD sizes = GetLunarMonthDays(current.lunarYear, current.lunarMonth);
                    EXPECT_EQ(static_cast<int>(current.leap ? sizes >> 16 : sizes & 0xFFFF), current.days)
                        << current.lunarYear << " month " << current.lunarMonth
                        << (current.leap ? " (leap)" : "");
                }
                const auto term = reference.terms.find(date);
                const int expectedTerm = term == reference.terms.end() ? 0 : term->second;

                WORD ly = 0, lm = 0, ld = 0;
                const int foundTerm = SolarToLunar(year, month, day, &ly, &lm, &ld);
                // Stops at the first wrong day; the walk covers 54787 days, and one slip would
                // otherwise repeat on those that follow.
                ASSERT_EQ(std::tie(ly, lm, ld, foundTerm),
                          std::make_tuple(WORD(current.lunarYear), WORD(current.lunarMonth), WORD(lunarDay),
                                          expectedTerm))
                    << year << "-" << month << "-" << day;
                ASSERT_EQ(GetDayOfWeek(year, month, day), weekday) << year << "-" << month << "-" << day;
                ASSERT_EQ(GetDaysBetween(year, month, day, 1901, 1, 1), days);

                WORD y = 0, m = 0, d = 0;
                // The way back from the day count must give the same date, which ties
                // DaysToSolarDate to GetDaysBetween.
                DaysToSolarDate(&y, &m, &d, days);
                ASSERT_EQ(Date(y, m, d), date);
                // LunarToSolar takes no leap flag, so a day in a leap month can't be told from the
                // same day of the ordinary month and is left out. The days still in lunar 1900 are
                // left out too.
                if (current.lunarYear >= 1901 && !current.leap) {
                    LunarToSolar(ly, lm, ld, &y, &m, &d);
                    ASSERT_EQ(Date(y, m, d), date) << "from lunar " << ly << "-" << lm << "-" << ld;
                }
            }
        }
    }
    for (WORD year = 1901; year <= 2050; ++year) {
        // A year without a leap month has no entry, and operator[] then gives 0, the value
        // GetLunarLeapMonth returns for it.
        EXPECT_EQ(GetLunarLeapMonth(year), leapOfYear[year]) << year;
        // Lunar 2050's last month begins in 2051, past the reference.
        if (year < 2050) {
            EXPECT_EQ(static_cast<int>(GetLunarYearDays(year)), daysOfYear[year]) << year;
        }
    }
}

TEST(LunarCalendar, KnownDates)
{
    struct Case {
        Date solar;
        Date lunar;
        int term;
    };
    const Case cases[] = {
        {{1901, 1, 1}, {1900, 11, 11}, 0},    {{1901, 1, 19}, {1900, 11, 29}, 0},
        {{1901, 1, 20}, {1900, 12, 1}, 0},    {{1901, 2, 19}, {1901, 1, 1}, 4},  // lunar new year, 雨水
        {{2008, 12, 6}, {2008, 11, 9}, 0},    {{2009, 1, 26}, {2009, 1, 1}, 0},
        {{2023, 3, 22}, {2023, 2, 1}, 0},      // first day of the leap second month
        {{2023, 4, 20}, {2023, 3, 1}, 8},      // 谷雨
        {{2008, 12, 21}, {2008, 11, 24}, 24},  // 冬至
        {{2008, 2, 4}, {2007, 12, 28}, 3},     // 立春
        {{2050, 9, 7}, {2050, 7, 22}, 17},     // 白露
        {{2050, 12, 31}, {2050, 11, 18}, 0},
    };
    for (const Case& c : cases) {
        WORD ly = 0, lm = 0, ld = 0;
        const int term = SolarToLunar(c.solar.year, c.solar.month, c.solar.day, &ly, &lm, &ld);
        EXPECT_EQ(Date(ly, lm, ld), c.lunar) << c.solar.year << "-" << c.solar.month << "-" << c.solar.day;
        EXPECT_EQ(term, c.term) << c.solar.year << "-" << c.solar.month << "-" << c.solar.day;
    }
    EXPECT_EQ(GetDayOfWeek(2008, 12, 6), 6);
    // Lunar new year 1901 fell on 02-19: 31 days of January and 18 more from 01-01, counted from
    // 0.
    EXPECT_EQ(LunarDateToDays(1901, 1, 1), 49);
    // The result is the first date minus the second: 2000 has a 29 February, hence 2, and -2 with
    // the dates swapped.
    EXPECT_EQ(GetDaysBetween(2000, 3, 1, 2000, 2, 28), 2);
    EXPECT_EQ(GetDaysBetween(2000, 2, 28, 2000, 3, 1), -2);
    EXPECT_NE(GetLunarMonthDays(2020, 4) >> 16, 0u);
    EXPECT_EQ(GetLunarLeapMonth(2008), 0);
    // The whole DWORD is compared, so the high word must be 0 as well: this month has no leap
    // twin.
    EXPECT_EQ(GetLunarMonthDays(1900, 12), 30u);
    EXPECT_EQ(GetMonthDays(2000, 2), 29);
    // 2100 divides by 100 but not by 400 and is no leap year, while 2000 is one.
    EXPECT_EQ(GetMonthDays(1900 + 200, 2), 28);
    EXPECT_EQ(GetMonthDays(2001, 13), 0);
}

TEST(LunarCalendar, Texts)
{
    char year[32] = {};
    FormatLunarYear(2008, year);
    EXPECT_STREQ(year, "戊子 鼠年");
    FormatLunarYear(1901, year);
    EXPECT_STREQ(year, "辛丑 牛年");
    FormatLunarYear(2023, year);
    EXPECT_STREQ(year, "癸卯 兔年");

    // A one-character month number gets a full-width blank in front, which makes it as wide as
    // 十一月. The traditional flag turns 一月 into 正月 and leaves 十月 as it is.
    EXPECT_EQ(MonthText(1, FALSE), "　一月");
    EXPECT_EQ(MonthText(1, TRUE), "　正月");
    EXPECT_EQ(MonthText(10, TRUE), "　十月");
    EXPECT_EQ(MonthText(11, FALSE), "十一月");
    EXPECT_EQ(MonthText(12, TRUE), "十二月");

    // These are the days where the wording changes: 初 up to 10, 十 from 11, 廿 from 21, with 20 and
    // 30 written out.
    const std::pair<WORD, const char*> days[] = {{1, "初一"},  {10, "初十"}, {11, "十一"}, {19, "十九"},
                                                 {20, "二十"}, {21, "廿一"}, {29, "廿九"}, {30, "三十"}};
    for (const auto& [day, text] : days)
        EXPECT_EQ(Text(FormatLunarDay, day), text) << day;

    // Terms count from 1 to 24, and 0, the value for a day without one, gives an empty string, not
    // a null pointer.
    EXPECT_STREQ(SolarTermName(1), "小寒");
    EXPECT_STREQ(SolarTermName(24), "冬至");
    EXPECT_STREQ(SolarTermName(0), "");
}

TEST(LunarCalendar, DayLabels)
{
    struct Case {
        Date solar;
        const char* label;
        BOOL isTerm;
    };
    // A term name wins over the lunar day: 2008-12-21 is the 24th of the month but reads 冬至. The
    // first day of a lunar month shows the month's name, and other days show the day.
    const Case cases[] = {
        {{2008, 12, 21}, "冬至", TRUE},    {{2009, 1, 26}, "　正月", FALSE},  // the full-width blank stays
        {{2008, 11, 28}, "十一月", FALSE}, {{2008, 11, 27}, "三十", FALSE},
        {{2023, 3, 22}, "　二月", FALSE},  // a leap month is named as its base month
        {{2008, 12, 6}, "初九", FALSE},    {{2008, 12, 17}, "二十", FALSE},
    };
    for (const Case& c : cases) {
        // Neither TRUE nor FALSE, so a call that leaves the flag unset fails the check.
        BOOL isTerm = -1;
        EXPECT_EQ(GetDayLabel(c.solar.year, c.solar.month, c.solar.day, &isTerm), c.label)
            << c.solar.year << "-" << c.solar.month << "-" << c.solar.day;
        EXPECT_EQ(isTerm, c.isTerm);
    }
}
