#include "net/font_tag.h"

#include <gtest/gtest.h>

#include <string>

TEST(FontTag, ParseReadsTheTagAtTheEndAndCutsIt)
{
    std::string text = "hi{/font;-12 0 0 0 700 1 0 0 134 0 16 0 32 宋体 255;}\n";
    ChatFont font;
    EXPECT_EQ(ParseFontTag(&font, text), &font);
    EXPECT_EQ(font.lfHeight, -12);
    EXPECT_EQ(font.lfWeight, 700);
    EXPECT_EQ(font.lfItalic, 1);
    EXPECT_EQ(font.lfCharSet, 134);
    EXPECT_STREQ(font.lfFaceName, "宋体");
    EXPECT_EQ(font.color, 255u);
    EXPECT_EQ(text, "hi\n");
}

TEST(FontTag, ParseKeepsTextAndDefaultsWithoutACompleteTagAtTheEnd)
{
    for (const std::string original :
         {"hi", "hi{/font;-12 0 0 0 700 1 0 0 134 0 16 0 32 宋体 255;} more\n", "hi{/font;-12 0 0 0 700;}"}) {
        std::string text = original;
        ChatFont font;
        ParseFontTag(&font, text);
        EXPECT_EQ(font, DefaultChatFont()) << original;
        EXPECT_EQ(text, original);
    }
}

TEST(FontTag, ParseKeepsDefaultsForUnreadableFieldsAndCutsALongFace)
{
    std::string text = "x{/font;-20 0 0 0 x;}\n";
    ChatFont font;
    ParseFontTag(&font, text);
    EXPECT_EQ(font.lfHeight, -20);
    EXPECT_EQ(font.lfWeight, 500);
    EXPECT_EQ(text, "x\n");

    const std::string face(40, 'F');
    text = "x{/font;1 2 3 4 5 300 7 8 9 10 11 12 13 " + face + " 99;}\n";
    ParseFontTag(&font, text);
    EXPECT_EQ(std::string(font.lfFaceName), face.substr(0, 31));
    EXPECT_EQ(font.lfItalic, 300 & 0xFF);
    EXPECT_EQ(font.color, 99u);
}

TEST(FontTag, FindTakesOnlyALastBraceThatOpensACompleteTag)
{
    struct Case {
        std::string text;
        std::size_t expected;
    } const cases[] = {
        {"abc{/font;1 2;}", 3},
        {"abc{/font;", std::string::npos},           // nothing follows the seven bytes
        {"{/font;1;} then {x}", std::string::npos},  // the last brace is not a tag
        {"plain", std::string::npos},
        // 0x7B is the trail byte of this double-byte character: it is no brace.
        {"\x81{/font;1 2;}", std::string::npos},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindFontTag(c.text), c.expected) << c.text;
    EXPECT_EQ(TextBeforeFontTag("abc{/font;1 2;}"), "abc");
}
