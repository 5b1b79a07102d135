// Day keys and one-line excerpts of notes.
#include "calendar/schedule_texts.h"

#include <gtest/gtest.h>

TEST(ScheduleTexts, DayKeyIsZeroPadded)
{
    EXPECT_EQ(MakeDayKey(2026, 3, 7), "20260307");
    EXPECT_EQ(MakeDayKey(987, 12, 31), "09871231");
}

TEST(ScheduleTexts, OneLineExcerpt)
{
    struct Case {
        const char* text;
        int maxBytes;
        const char* excerpt;
    };
    const Case cases[] = {
        {"a\r\nb\nc", 10, "a b c"},        // line breaks become blanks, short text unchanged
        {"abcdefghij", 10, "abcdefghij"},  // exactly maxBytes
        {"abcdefghijk", 10, "abcdefgh.."},
        {"开会准备材料", 10, "开会准备.."},    // cut between characters
        {"a开会准备材料", 10, "a开会准备.."},  // the character that starts at 7 moves whole
        {"a开会准备材料", 6, "a开会.."},
        {"\x81\x40\x81\x40\x81\x40", 5, "\x81\x40\x81\x40.."},  // every GBK lead byte, not only from 0xA1
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeOneLineText(c.text, c.maxBytes), c.excerpt) << c.text << " " << c.maxBytes;
}
