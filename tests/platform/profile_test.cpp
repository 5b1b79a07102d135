#include "platform/profile.h"

#include "platform/file_system.h"
#include "platform/user_folders.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Get(const char* section, const char* key, DWORD size = 260)
{
    char buffer[260];
    GetProfileString(section, key, "<default>", buffer, size);
    return buffer;
}

TEST(ProfileTest, WritesReadsAndRemovesValues)
{
    const std::string path = "/数据/tovik/TovikCfg.xml";
    EXPECT_EQ(Get("TovikConfigInfo", "ReadCfgFromXml"), "<default>");
    ASSERT_TRUE(WriteProfileString("TovikConfigInfo", "ReadCfgFromXml", "1"));
    ASSERT_TRUE(WriteProfileString("TovikConfigInfo", "xmlFileSavePath", path.c_str()));
    ASSERT_TRUE(WriteProfileString("Other", "ReadCfgFromXml", "other"));
    ASSERT_TRUE(WriteProfileString("tovikconfiginfo", "READCFGFROMXML", "0"));

    EXPECT_EQ(Get("TovikConfigInfo", "ReadCfgFromXml"), "0");
    EXPECT_EQ(Get("TovikConfigInfo", "xmlFileSavePath"), path);
    EXPECT_EQ(Get("Other", "ReadCfgFromXml"), "other");
    EXPECT_EQ(Get("TovikConfigInfo", "xmlFileSavePath", 3), "/");  // a cut never splits a character

    std::string text;
    ASSERT_TRUE(ReadWholeFile(UserConfigHome() + "/tovik/win.ini", text));
    EXPECT_EQ(text, "[TovikConfigInfo]\nReadCfgFromXml=0\nxmlFileSavePath=" + path +
                        "\n[Other]\nReadCfgFromXml=other\n");

    ASSERT_TRUE(WriteProfileString("TovikConfigInfo", "ReadCfgFromXml", nullptr));
    EXPECT_EQ(Get("TovikConfigInfo", "ReadCfgFromXml"), "<default>");
    ASSERT_TRUE(WriteProfileString("Other", nullptr, nullptr));
    EXPECT_EQ(Get("Other", "ReadCfgFromXml"), "<default>");
    EXPECT_EQ(Get("TovikConfigInfo", "xmlFileSavePath"), path);
}

TEST(ProfileTest, RefusesTextThatWouldBreakTheFile)
{
    EXPECT_FALSE(WriteProfileString("S", "k", "two\nlines"));
    EXPECT_FALSE(WriteProfileString("S", "a=b", "v"));
    EXPECT_FALSE(WriteProfileString("S]", "k", "v"));
    EXPECT_EQ(Get("S", "k"), "<default>");
}

}  // namespace
