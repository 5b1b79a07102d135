/*
 * Pins when two chat fonts count as equal: colour matters only on request, while weight matters
 * even with colour left out.
 */
#include "common/chat_font.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(ChatFont, SameFontComparesColourOnlyWhenAsked)
{
    ChatFont a = DefaultChatFont();
    ChatFont b = a;
    b.color = 255;
    std::memset(b.lfFaceName + 5, 'x', sizeof b.lfFaceName - 6);  // bytes behind the NUL do not count
    EXPECT_TRUE(IsSameChatFont(a, b, FALSE));
    EXPECT_FALSE(IsSameChatFont(a, b, TRUE));
    b = a;
    b.lfWeight = 700;
    EXPECT_FALSE(IsSameChatFont(a, b, FALSE));
}
