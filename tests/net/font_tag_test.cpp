/*
 * Pins how a font travels as a tag at the end of a text: MakeFontTrailer writes it,
 * ReadFontTrailer parses it and cuts it from the caller's string, FindFontTag only locates it. A
 * tag holds thirteen numbers, a face and a colour between "{/font;" and ";}". The form says
 * whether a line feed must follow the tag. Without that ending the caller's fallback comes back;
 * once a tag is cut, unreadable fields hold the standard font's values instead.
 */
#include "net/font_tag.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(FontTag, ReadTakesTheTagAtTheEndAndCutsIt)
{
    std::string text = "hi{/font;-12 0 0 0 700 1 0 0 134 0 16 0 32 宋体 255;}\n";
    const ChatFont font = ReadFontTrailer(text, FontTrailerForm::LineFeed, DefaultChatFont());
    EXPECT_EQ(font.lfHeight, -12);
    EXPECT_EQ(font.lfWeight, 700);
    EXPECT_EQ(font.lfItalic, 1);
    EXPECT_EQ(font.lfCharSet, 134);
    EXPECT_STREQ(font.lfFaceName, "宋体");
    EXPECT_EQ(font.color, 255u);
    EXPECT_EQ(text, "hi\n");
}

TEST(FontTag, ReadKeepsTextAndGivesTheFallbackWithoutTheFormsEnding)
{
    ChatFont windowFont = DefaultChatFont();
    // The standard colour is 0, so this one shows that the caller's fallback is returned and not
    // DefaultChatFont().
    windowFont.color = 0x123456;
    struct Case {
        std::string text;
        FontTrailerForm form;
    } const cases[] = {
        {"hi", FontTrailerForm::LineFeed},
        {"hi{/font;-12 0 0 0 700 1 0 0 134 0 16 0 32 宋体 255;} more\n", FontTrailerForm::LineFeed},
        {"hi{/font;-12 0 0 0 700;}", FontTrailerForm::LineFeed},
        {"hi{/font;-12 0 0 0 700;}\n", FontTrailerForm::Bare},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(ReadFontTrailer(text, c.form, windowFont), windowFont) << c.text;
        EXPECT_EQ(text, c.text);
    }
}

TEST(FontTag, BareFormCutsWithoutALineFeedAndTheFirstOpeningWins)
{
    // The opening at offset 2 is taken although a complete tag stands further on, so the cut
    // leaves two characters.
    std::string text = "a {/font; b{/font;-14 0 0 0 500 0 0 0 134 0 16 0 32 宋体 9;}";
    const ChatFont font = ReadFontTrailer(text, FontTrailerForm::Bare, ChatFont{});
    EXPECT_EQ(text, "a ");
    // The words after the first opening are read as the tag: nothing reads, all stays standard.
    EXPECT_EQ(font, DefaultChatFont());
}

TEST(FontTag, TrailersOfTheStandardAndAMultiWordFace)
{
    EXPECT_EQ(MakeFontTrailer(DefaultChatFont()), "{/font;-14 0 0 0 500 0 0 0 134 0 16 0 32 宋体 0;}");

    ChatFont font = DefaultChatFont();
    std::strcpy(font.lfFaceName, "Times New Roman");
    font.color = 255;
    // The face is written without quotes, so one with spaces does not survive the trip: reading
    // ends it at the first space.
    std::string text = "  hello" + MakeFontTrailer(font) + "\n";
    EXPECT_NE(text.find("Times New Roman 255;}"), std::string::npos);
    const ChatFont read = ReadFontTrailer(text, FontTrailerForm::LineFeed, ChatFont{});
    EXPECT_STREQ(read.lfFaceName, "Times");
    EXPECT_EQ(read.color, 0u);  // "New" is no number: the colour keeps its default
    EXPECT_EQ(text, "  hello\n");
}

TEST(FontTag, ReadKeepsDefaultsForUnreadableFieldsAndCutsALongFaceOnAWholeCharacter)
{
    // The fifth number, the weight, does not read and stays 500, while the -20 before it is kept.
    std::string text = "x{/font;-20 0 0 0 x;}\n";
    ChatFont font = ReadFontTrailer(text, FontTrailerForm::LineFeed, ChatFont{});
    EXPECT_EQ(font.lfHeight, -20);
    EXPECT_EQ(font.lfWeight, 500);
    EXPECT_EQ(text, "x\n");

    const std::string face(40, 'F');
    // The face keeps 31 bytes and a terminator, and the rest of its word is skipped, so the colour
    // still reads as 99. Italic is one byte: 300 becomes 44.
    text = "x{/font;1 2 3 4 5 300 7 8 9 10 11 12 13 " + face + " 99;}\n";
    font = ReadFontTrailer(text, FontTrailerForm::LineFeed, ChatFont{});
    EXPECT_EQ(std::string(font.lfFaceName), face.substr(0, 31));
    EXPECT_EQ(font.lfItalic, 300 & 0xFF);
    EXPECT_EQ(font.color, 99u);

    // Sixteen double-byte characters are 32 bytes: the cut keeps fifteen whole ones.
    std::string wide;
    // A plain cut at 31 bytes would end on half of the sixteenth character.
    for (int i = 0; i < 16; ++i) wide += "宋";
    text = "x{/font;1 2 3 4 5 6 7 8 9 10 11 12 13 " + wide + " 99;}\n";
    font = ReadFontTrailer(text, FontTrailerForm::LineFeed, ChatFont{});
    EXPECT_EQ(std::string(font.lfFaceName), wide.substr(0, 30));
}

// The last brace decides here, unlike in ReadFontTrailer, so an earlier complete tag is not found
// once another brace follows it.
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
