#include "common/share_password.h"

#include <gtest/gtest.h>

#include <string>

// Stored settings and peers rely on this exact form.
TEST(SharePassword, ScrambleIsFixedAndItsOwnInverse)
{
    EXPECT_EQ(ScrambleSharePassword("Abc123"), "p34`ab");
    EXPECT_EQ(ScrambleSharePassword("a b~!"), "2 3OP");
    EXPECT_EQ(ScrambleSharePassword(""), "");
    std::string all;
    for (int c = 1; c < 128; ++c)
        all += static_cast<char>(c);
    EXPECT_EQ(ScrambleSharePassword(ScrambleSharePassword(all)), all);
    // The eighth bit is dropped; 0x80 must not turn into a NUL that would cut the stored text.
    EXPECT_EQ(ScrambleSharePassword("\xC1\x80"), ScrambleSharePassword("A\x7F"));
}

TEST(SharePassword, CheckComparesInFull)
{
    const std::string stored = ScrambleSharePassword("Secret1");
    EXPECT_EQ(CheckSharePassword("Secret1", stored), TRUE);
    for (const char* wrong : {"secret1", "SECRET1", "Secret", "Secret12", "", "p34`ab"}) {
        EXPECT_EQ(CheckSharePassword(wrong, stored), FALSE) << wrong;
    }
    EXPECT_EQ(CheckSharePassword("", ScrambleSharePassword("")), TRUE);
    EXPECT_EQ(CheckSharePassword("密码", ScrambleSharePassword("密码")), TRUE);
}
