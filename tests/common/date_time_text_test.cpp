/*
 * Checks the text side of dates and times: which strings pass as a number, a date, a time or both
 * together, and how a string becomes a DateTime. The validity checks are looser than the calendar,
 * and the parser makes up for that by moving an impossible day to the end of its month. Tests that
 * depend on the present fix the clock first.
 */
#include "common/date_time_text.h"

#include "platform/clock.h"

#include <gtest/gtest.h>

namespace {

// 14219 whole days of 86400 seconds plus 43200 for noon, counted on the local clock without a zone
// offset.
constexpr std::int64_t kDec6th2008Noon = 1228564800;  // 2008-12-06 12:00:00 local

}  // namespace

// Looks at the characters more than at the value: a lone "E" passes and "+1" does not, so a pass
// does not promise a usable number.
TEST(DateTimeText, NumberText)
{
    for (const char* text : {"0", " 12 ", "-3", "1.5", "1E5", "E"})
        EXPECT_TRUE(IsNumberText(text)) << text;
    for (const char* text : {"", "  ", "1.2.3", "12a", "+1", "1 2"})
        EXPECT_FALSE(IsNumberText(text)) << text;
}

// The day need only lie in 1 to 31, whatever the month, and text after the blank is not examined.
TEST(DateTimeText, DateValidity)
{
    for (const char* text :
         {"2008-12-6", "2008-02-31", " 2008-1-1 ", "2008-12-06 08:30:00", "2008-12-06  x"}) {
        EXPECT_TRUE(IsValidDateText(text)) << text;
    }
    for (const char* text : {"08-12-06", "2008/12/06", "2008-13-01", "2008-12-00", "2008-12-32", "2008--6",
                             "2008-12-", "2008-1-1-1", "20081-1-1", "2008-x-01", "2008-123-1", "08:30:00"}) {
        EXPECT_FALSE(IsValidDateText(text)) << text;
    }
}

TEST(DateTimeText, TimeValidity)
{
    for (const char* text :
         {"9:05:00", "23:59:59", "0:0:00", "2008-12-06 08:30:00", "2008-12-06   08:30:00"}) {
        EXPECT_TRUE(IsValidTimeText(text)) << text;
    }
    for (const char* text :
         {"9:05", "24:00:00", "12:60:00", "12:00:60", "-1:00:00", "1:2:3:4", "123:4:56", "2008-12-06", ""}) {
        EXPECT_FALSE(IsValidTimeText(text)) << text;
    }
}

TEST(DateTimeText, DateTimeValidity)
{
    EXPECT_TRUE(IsValidDateTimeText("2008-12-06 08:30:00"));
    EXPECT_TRUE(IsValidDateTimeText("2008-1-6 8:30:00"));
    EXPECT_FALSE(IsValidDateTimeText("2008-12-06"));
    EXPECT_FALSE(IsValidDateTimeText("08:30:00 2008-12-06"));
    EXPECT_FALSE(IsValidDateTimeText("2008-12-06 08:30"));
}

// The fixed clock reads 12:00:05. A date alone gets midnight, a time alone gets today's date, and
// unreadable text gives the present moment. Day 31 in February becomes 29 in 2008, a leap year,
// and 28 in 2009.
TEST(DateTimeText, ParseStartsFromNow)
{
    ClockOverride clock(0, kDec6th2008Noon + 5);
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"2008-12-06", "2008-12-06 00:00:00"},
        {"2007-3-9", "2007-03-09 00:00:00"},
        {"08:30:00", "2008-12-06 08:30:00"},
        {"2009-01-02 23:59:58", "2009-01-02 23:59:58"},
        {"not a date", "2008-12-06 12:00:05"},
        {"2008-02-31", "2008-02-29 00:00:00"},
        {"2009-02-31 01:02:03", "2009-02-28 01:02:03"},
        {"2008-04-31", "2008-04-30 00:00:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseDateTimeText(c.text).Format(), c.expected) << c.text;
}

TEST(DateTimeText, LocalUnixTimeFollowsTheClock)
{
    ClockOverride clock(0, kDec6th2008Noon);
    EXPECT_EQ(GetLocalUnixTime(), static_cast<DWORD>(kDec6th2008Noon));
    EXPECT_LT(DateTime::Now(), (DateTime{2008, 12, 6, 12, 0, 1}));
    // The earlier date has the later time of day, so the date must be compared first.
    EXPECT_GT(DateTime::Now(), (DateTime{2008, 12, 5, 23, 59, 59}));
}
