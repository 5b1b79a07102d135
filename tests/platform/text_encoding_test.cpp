#include "platform/text_encoding.h"

#include <gtest/gtest.h>

TEST(TextEncoding, NarrowLiteralsAreGbkBytes)
{
    EXPECT_EQ(std::string("提示"), std::string("\xCC\xE1\xCA\xBE"));
}

TEST(TextEncoding, RoundTripsBetweenGbkAndUtf8)
{
    const std::string gbk = "加密数据内容出错! abc";
    const std::string utf8 = GbkToUtf8(gbk);
    EXPECT_EQ(utf8, std::string(reinterpret_cast<const char*>(u8"加密数据内容出错! abc")));
    EXPECT_EQ(Utf8ToGbk(utf8), gbk);
    EXPECT_EQ(QStringToGbk(GbkToQString(gbk)), gbk);
}

TEST(TextEncoding, BrokenInputBecomesQuestionMarks)
{
    // A lone lead byte at the end and an invalid UTF-8 byte do not stop the conversion.
    EXPECT_EQ(GbkToUtf8("ab\xCC"), "ab?");
    EXPECT_EQ(Utf8ToGbk("a\xFF"
                        "b"),
              "a?b");
    EXPECT_EQ(GbkToUtf8(""), "");
}
