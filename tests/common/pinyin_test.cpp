#include "common/pinyin.h"

#include "common/pinyin_table.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct PinyinCase {
    const char* text;  // GBK (the sources' literals are compiled to GBK)
    int flags;
    const char* expected;
};

void ExpectConversions(std::initializer_list<PinyinCase> cases)
{
    for (const PinyinCase& c : cases)
        EXPECT_EQ(ConvertToPinyin(c.text, c.flags), c.expected) << "flags " << c.flags << ": " << c.text;
}

TEST(PinyinTest, CharactersWithSeveralReadingsHaveOneFixedReading)
{
    ExpectConversions({
        {"张", 1, "zhang"},
        {"长", 1, "zhang"},
        {"重", 1, "zhong"},
        {"行", 1, "hang"},
        {"了", 1, "le"},
        {"乐", 1, "le"},
        {"吕", 1, "lv"},
        {"女", 1, "nv"},
        {"略", 1, "lue"},
        {"啊", 1, "a"},
        {"座", 1, "zuo"},
        {"。", 1, ""},
        {"。", 3, "?"},
        {"あ", 1, ""},
        {"あ", 2, "?"},
    });
}

TEST(PinyinTest, NamesBecomeSyllablesOrInitials)
{
    ExpectConversions({
        {"张三abc", 1, "zhangsanABC"},
        {"张三abc", 0, "zsABC"},
        {"张三abc", 5, "zhangsanABC"},
        {"张三abc", 4, "zsABC"},
        {"小明。", 2, "xm?"},
        {"小明。", 0, "xm"},
        {"壮", 1, "zhuan"},  // full syllables are cut to five letters
        {"双床", 1, "shuanchuan"},
        {"①号", 1, "1hao"},
        {"Tom-李 1", 0, "TOM-l 1"},
    });
}

TEST(PinyinTest, NumeralsGreekAndFullWidthRows)
{
    ExpectConversions({
        {"ⅰⅹ", 0, "110"},
        {"⒈⒛⑴⒇", 1, "120120"},
        {"①⑩㈠㈩", 1, "110110"},
        {"ⅠⅫ", 1, "112"},
        {"\xA2\xAB", 3, ""},   // an empty code of the numeral row
        {"\xA2\x50", 2, "?"},  // below the numerals
        {"\xA2\x50", 1, ""},
        {"ΑΩαω", 0, "AOAO"},
        {"Θθ", 1, "THTH"},
        {"Θθ", 0, "THTH"},
        {"ΦΧΨφχψ", 1, "PHKHPSPHKHPS"},
        {"\xA6\xB9", 0, "?"},  // the Greek row beyond the capitals
        {"Ａ１＋", 7, ""},     // full-width letters, digits and signs vanish
    });
}

TEST(PinyinTest, ByteLevelEdges)
{
    EXPECT_EQ(ConvertToPinyin("", 0), "");
    EXPECT_EQ(ConvertToPinyin("", 7), "");
    EXPECT_EQ(ConvertToPinyin("张三", -1), "");
    EXPECT_EQ(ConvertToPinyin("ab\xD5", 1), "AB\xD5");  // a lone lead byte at the end
    EXPECT_EQ(ConvertToPinyin("\xD5\x3F"
                              "a",
                              1),
              "\xD5?A");                                    // a second byte below 0x40
    EXPECT_EQ(ConvertToPinyin("\xD5\xFF", 1), "\xD5\xFF");  // 0xFF is never a trail byte
    EXPECT_EQ(ConvertToPinyin("\xFF\xD5\xC5", 1), "\xFFzhang");
}

// 0x40 is the lowest trail byte of GBK: a lead byte before it forms one character, and nothing is
// left over as a stray byte that would swallow what follows.
TEST(PinyinTest, TrailByte0x40FormsACharacter)
{
    ExpectConversions({
        {"丂", 1, "yu"},
        {"丂", 0, "y"},
        {"\x81\x40"
         "a",
         1, "yuA"},
        {"\xA1\x40\xD5\xC5", 3, "?zhang"},  // a user-defined code with trail 0x40, then 张
    });
}

TEST(PinyinTest, EveryCommonCharacterHasAReading)
{
    // Rows 0xB0..0xF7 hold the common characters; 0xD7FA..0xD7FE are unassigned.
    int missing = 0;
    for (int lead = 0xB0; lead <= 0xF7; ++lead) {
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            if (lead == 0xD7 && trail >= 0xFA) continue;
            const int number = PinyinCodeTable[lead - kPinyinFirstLead][trail - kPinyinFirstTrail];
            if (number == 0) ++missing;
            EXPECT_LT(number, PinyinSyllableCount);
        }
    }
    EXPECT_EQ(missing, 0);
}

}  // namespace

// The tools object's form: a text without double-byte characters is given back untouched, and
// full-width ASCII turns into ASCII instead of vanishing.
TEST(PinyinTest, PluginFormOfTheConversion)
{
    const PinyinCase cases[] = {
        {"abc中", 1, "ABCzhong"},
        {"abc中", 0, "ABCz"},
        {"abc", 0, "abc"},
        {"a-b 1", 3, "a-b 1"},
        {"", 1, ""},
        {"。", 2, "?"},
        {"。", 0, ""},
        {"壮双床", 1, "zhuanshuanchuan"},
        {"丂a", 1, "yuA"},  // lead bytes below 0xA1 form characters too
        {"ⅰ⒛⑩Ⅻ", 0, "1201012"},
        {"\xA2\xAB", 2, ""},  // a numeral-row code without a number
        {"\xA2\x50", 2, "?"},
        {"Ａｚ１＋", 0, "Az1+"},
        {"\xA3\x80x", 2, "?X"},  // the row's codes below 0xA1 hold no character
        {"\xA3\x80x", 0, "X"},
        {"Θω", 4, "THO"},
        {"\xA6\xB9", 0, "?"},
        {"ab\xD6", 1, "AB\xD6"},  // a lone lead byte at the end
    };
    for (const PinyinCase& c : cases)
        EXPECT_EQ(ConvertToPinyinForPlugins(c.text, c.flags), c.expected) << "flags " << c.flags << ": " << c.text;
}
