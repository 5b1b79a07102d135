#include "platform/shell.h"

#include "platform/text_encoding.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string ReadWhenComplete(const std::string& path)
{
    for (int tries = 0; tries < 500; ++tries) {
        std::ifstream in(path);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.ends_with("\n")) return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "timed out";
}

TEST(Shell, StartedProgramGetsItsArgumentsAsGivenAndNoneOfOurFiles)
{
    const std::string out = std::string(std::getenv("HOME")) + "/started.txt";
    const int inherited = open("/dev/null", O_RDONLY);  // deliberately without close-on-exec
    ASSERT_GE(inherited, 3);
    const std::string script = "printf '%s|%s|' \"$1\" \"$2\" > \"$3\"; [ -e /proc/self/fd/" +
                               std::to_string(inherited) + " ] && printf leaked >> \"$3\"; echo >> \"$3\"";
    const ProgramStartResult result = StartProgram("sh", {"-c", script, "sh", "中文 参数", "$(id); x", out});
    close(inherited);
    ASSERT_TRUE(result.Started()) << result.reason;
    EXPECT_EQ(ReadWhenComplete(out), GbkToUtf8("中文 参数|$(id); x|\n"));  // the child sees UTF-8
}

TEST(Shell, MissingProgramReportsTheSystemReason)
{
    const ProgramStartResult result = StartProgram("/nonexistent/tovik-missing", {});
    EXPECT_EQ(result.error, ENOENT);
    EXPECT_EQ(result.reason, SystemErrorText(ENOENT));
    EXPECT_FALSE(result.reason.empty());
    EXPECT_NE(result.reason.back(), '\n');
}

TEST(Shell, DesktopHandlerGetsTheTargetAsOneArgumentNeverAsAnOption)
{
    std::vector<std::vector<std::string>> seen;
    SetProgramStarter([&](const std::string& program, const std::vector<std::string>& arguments) {
        EXPECT_EQ(program, "xdg-open");
        seen.push_back(arguments);
        return ProgramStartResult{};
    });
    OpenWithDesktopHandler("/tmp/a b.txt");
    OpenWithDesktopHandler("--manual");
    SetProgramStarter({});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::vector<std::string>{"/tmp/a b.txt"});
    EXPECT_EQ(seen[1], std::vector<std::string>{"./--manual"});
}

}  // namespace
