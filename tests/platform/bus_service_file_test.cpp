/*
 * Checks the D-Bus service file that is written for a program: its place under XDG_DATA_HOME, its
 * exact text, its replacement and its removal. The fixture points that variable at a test folder
 * before each test.
 */
#include "platform/bus_service_file.h"

#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// A file that cannot be opened reads as an empty string, so a missing file fails the comparison
// with the expected text.
std::string ReadText(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class BusServiceFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dataHome = FreshTestFolder() + "/share";
        m_saved = std::getenv("XDG_DATA_HOME");
        setenv("XDG_DATA_HOME", m_dataHome.c_str(), 1);
    }
    void TearDown() override { setenv("XDG_DATA_HOME", m_saved.c_str(), 1); }

    std::string m_dataHome;
    std::string m_saved;
};

}  // namespace

TEST_F(BusServiceFile, InstallsTheQuotedProgramAndRemovesIt)
{
    const std::string path = BusServiceFilePath("org.example.Test");
    EXPECT_EQ(path, m_dataHome + "/dbus-1/services/org.example.Test.service");

    // The path holds a space and a single quote. Inside single quotes a quote is written as '\'',
    // which closes the quoting, adds an escaped quote and opens it again.
    ASSERT_TRUE(InstallBusServiceFile("org.example.Test", "/opt/my tools/it's/tovik"));
    EXPECT_EQ(ReadText(path),
              "[D-BUS Service]\nName=org.example.Test\nExec='/opt/my tools/it'\\''s/tovik'\n");
    // Installing again replaces the file.
    ASSERT_TRUE(InstallBusServiceFile("org.example.Test", "/usr/bin/tovik"));
    EXPECT_EQ(ReadText(path), "[D-BUS Service]\nName=org.example.Test\nExec='/usr/bin/tovik'\n");

    EXPECT_TRUE(RemoveBusServiceFile("org.example.Test"));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(RemoveBusServiceFile("org.example.Test")) << "nothing to remove is no failure";
}

TEST_F(BusServiceFile, APathWithALineBreakIsRefused)
{
    // A second line would add a key of its own to the file.
    EXPECT_FALSE(InstallBusServiceFile("org.example.Test", "/tmp/x\nExec=/bin/sh"));
    // The refusal must leave no file behind, not even a partly written one.
    EXPECT_FALSE(std::filesystem::exists(BusServiceFilePath("org.example.Test")));
}
