/*
 * Drives the profile string calls end to end: values go in through WriteProfileString, come back
 * through GetProfileString, and land in tovik/win.ini under UserConfigHome(). That file is the
 * state the calls share, so its text and mode are checked too. The first test compares the whole
 * text and so needs a config home without earlier entries.
 */
#include "platform/profile.h"

#include "platform/file_system.h"
#include "platform/user_folders.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

namespace {

// size may be lowered to force a cut but must not exceed the 260 bytes of buffer.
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
    // Names match in any case: this replaces the "1", and the file keeps the first spelling.
    ASSERT_TRUE(WriteProfileString("tovikconfiginfo", "READCFGFROMXML", "0"));

    EXPECT_EQ(Get("TovikConfigInfo", "ReadCfgFromXml"), "0");
    EXPECT_EQ(Get("TovikConfigInfo", "xmlFileSavePath"), path);
    EXPECT_EQ(Get("Other", "ReadCfgFromXml"), "other");
    // Three bytes hold two of text and the terminator; the second would be part of a character, so
    // only "/" fits.
    EXPECT_EQ(Get("TovikConfigInfo", "xmlFileSavePath", 3), "/");  // a cut never splits a character

    std::string text;
    ASSERT_TRUE(ReadWholeFile(UserConfigHome() + "/tovik/win.ini", text));
    EXPECT_EQ(text, "[TovikConfigInfo]\nReadCfgFromXml=0\nxmlFileSavePath=" + path +
                        "\n[Other]\nReadCfgFromXml=other\n");

    ASSERT_TRUE(WriteProfileString("TovikConfigInfo", "ReadCfgFromXml", nullptr));
    EXPECT_EQ(Get("TovikConfigInfo", "ReadCfgFromXml"), "<default>");
    // A null value removes one key, a null key its whole section.
    ASSERT_TRUE(WriteProfileString("Other", nullptr, nullptr));
    EXPECT_EQ(Get("Other", "ReadCfgFromXml"), "<default>");
    EXPECT_EQ(Get("TovikConfigInfo", "xmlFileSavePath"), path);
}

TEST(ProfileTest, FileIsReadableOnlyByTheUser)
{
    // A file left by an earlier version with the usual mode is tightened on the next write.
    const std::string file = UserConfigHome() + "/tovik/win.ini";
    ASSERT_TRUE(CreateFolderTree(UserConfigHome() + "/tovik"));
    ASSERT_TRUE(WriteFileAtomically(file, "[Old]\nk=v\n"));
    ASSERT_EQ(chmod(file.c_str(), 0644), 0);

    ASSERT_TRUE(WriteProfileString("TovikConfigInfo", "ReadCfgFromXml", "1"));
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(Get("Old", "k"), "v");
}

TEST(ProfileTest, RefusesTextThatWouldBreakTheFile)
{
    // A line break, a '=' in a key or a ']' in a section would be taken for structure on reading.
    EXPECT_FALSE(WriteProfileString("S", "k", "two\nlines"));
    EXPECT_FALSE(WriteProfileString("S", "a=b", "v"));
    EXPECT_FALSE(WriteProfileString("S]", "k", "v"));
    EXPECT_EQ(Get("S", "k"), "<default>");
}

}  // namespace
