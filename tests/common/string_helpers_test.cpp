/*
 * These tests pin down the edge cases of small text helpers: field limits, empty fields, trimming
 * and double-byte characters. A Chinese character counts as two bytes here, and lengths are in
 * bytes. The tokenizer calls must run in the order shown, since the position lives in the caller's
 * context pointer.
 */
#include "common/string_helpers.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(CopyStringN, StaysWithinTheFieldAndTerminates)
{
    struct Case {
        int size;
        const char* expected;
    };
    for (const Case& c : {Case{4, "abc"}, Case{1, ""}, Case{7, "abcdef"}, Case{20, "abcdef"}}) {
        char field[24];
        // The fill makes a write past the given size visible. The buffer has 24 bytes and the
        // largest size is 20, so field[c.size] stays inside it.
        std::memset(field, 'x', sizeof field);
        CopyStringN(field, "abcdef", c.size);
        EXPECT_STREQ(field, c.expected) << "size " << c.size;
        EXPECT_EQ(field[c.size], 'x') << "wrote beyond size " << c.size;
    }
    char untouched[4] = {'x', 'x', 'x', 'x'};
    CopyStringN(untouched, "abcdef", 0);
    EXPECT_EQ(untouched[0], 'x');
}

TEST(CopyStringN, NeverCutsADoubleByteCharacter)
{
    char field[4];
    CopyStringN(field, "a中文", sizeof field);  // 'a' and one whole character fit in 3 bytes
    EXPECT_STREQ(field, "a中");
    CopyStringN(field, "ab中", sizeof field);  // the character would need 4
    EXPECT_STREQ(field, "ab");
}

TEST(TokenizeString, SkipsRunsOfSeparators)
{
    char text[] = "::a::b";
    char* context = nullptr;
    // The first call takes the text; later ones pass nullptr and go on from the context. Asking
    // again after the end gives nullptr again.
    EXPECT_STREQ(TokenizeString(text, ':', &context), "a");
    EXPECT_STREQ(TokenizeString(nullptr, ':', &context), "b");
    EXPECT_EQ(TokenizeString(nullptr, ':', &context), nullptr);
    EXPECT_EQ(TokenizeString(nullptr, ':', &context), nullptr);

    char separatorsOnly[] = ":::";
    EXPECT_EQ(TokenizeString(separatorsOnly, ':', &context), nullptr);
}

TEST(GetDelimitedText, PicksFieldsBetweenOccurrences)
{
    struct Case {
        const char* text;
        const char* separator;
        int from, to;
        const char* expected;
    };
    // The numbers count separators, with 0 for the start of the text and a final -1 for its end,
    // so 1 to -1 of "a#b#c" is "b#c". A negative start, a start past the last field or an end
    // before the start gives an empty string.
    const Case cases[] = {
        {"a#b#c", "#", 0, 1, "a"}, {"a#b#c", "#", 1, 2, "b"},    {"a#b#c", "#", 2, -1, "c"},
        {"a#b#c", "#", 3, 4, ""},  {"a#b#c", "#", 1, -1, "b#c"}, {"a#b#c", "#", -1, 2, ""},
        {"a#b#c", "#", 2, 1, ""},  {"abc", "#", 0, 1, "abc"},    {"x#~$#y#~$#z", "#~$#", 1, 2, "y"},
        {"abc", "", 0, 1, "abc"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetDelimitedText(c.text, c.separator, c.from, c.to), c.expected)
            << c.text << " " << c.from << ".." << c.to;
    }
}

TEST(SplitString, KeepsEmptyFieldsButNotATrailingOne)
{
    using Fields = std::vector<std::string>;
    EXPECT_EQ(SplitString("a,,b,", ",", false, true), (Fields{"a", "", "b"}));
    EXPECT_EQ(SplitString("a,,b,", ",", false, false), (Fields{"a", "b"}));
    EXPECT_EQ(SplitString(" a | b ", "|", true, true), (Fields{"a", "b"}));
    // Without trimming of the single fields, the blanks beside the separator stay, while those at
    // the outer ends of the text still go.
    EXPECT_EQ(SplitString(" a | b ", "|", false, true), (Fields{"a ", " b"}));
    EXPECT_EQ(SplitString("a b", " ", true, true), Fields{});  // the separator trims to nothing
    EXPECT_EQ(SplitString("", ",", true, true), Fields{});
}

TEST(StringHelpers, SmallTextHelpers)
{
    std::string text = "a::b:::c::";
    CollapseDoubleColons(text);
    // Pairs are replaced from left to right, so ":::" becomes ";:".
    EXPECT_EQ(text, "a;b;:c;");

    EXPECT_EQ(ContainsDbcsChars("plain ASCII ~"), 0);
    EXPECT_EQ(ContainsDbcsChars("好"), 1);

    // Written as a difference because 2147483648 does not fit an int.
    EXPECT_EQ(IntToString(-2147483647 - 1), "-2147483648");
    EXPECT_EQ(TrimWhiteSpace("\t a b \r\n"), "a b");
}

// Texts are the same key when their upper-case forms are: ASCII letters in any case, but never the
// trail byte of a double-byte character, which upper-casing keeps.
TEST(StringHelpers, AsciiCaseLessOrdersAsTheUpperCaseForms)
{
    const AsciiCaseLess less;
    const auto same = [&](std::string_view a, std::string_view b) { return !less(a, b) && !less(b, a); };
    EXPECT_TRUE(same("00aa11bb22cc", "00AA11BB22CC"));
    EXPECT_TRUE(same("Team", "TEAM"));
    // The literal is split because a hex escape would otherwise take the following "a" as another
    // digit.
    EXPECT_FALSE(same("\xB0" "a", "\xB0" "A"));
    EXPECT_TRUE(same("\xB0" "ab", "\xB0" "aB"));
    EXPECT_FALSE(same("ab", "abc"));
    // std::string compares bytes as unsigned values, so "Z" must sort before the lead byte 0xB0.
    for (const auto& [a, b] : {std::pair{"00aa", "00AB"}, {"ab", "abc"}, {"Z", "\xB0" "a"}, {"\xB0" "A", "\xB0" "a"}})
        EXPECT_EQ(less(a, b), MakeUpperAscii(a) < MakeUpperAscii(b)) << a << " " << b;
}
