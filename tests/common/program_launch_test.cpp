/*
 * Checks how a command or an address is turned into a program and its arguments. The fixture
 * installs a recorder as program starter, and the tests compare what would have been run; one test
 * puts the real starter back to see a start fail. RunProgramOrCommand answers with an empty text
 * on success and a message on failure, while OpenUrlInBrowser answers with a number above 32 on
 * success.
 */
#include "common/program_launch.h"

#include "platform/shell.h"
#include "platform/text_encoding.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

struct StartCall {
    std::string program;
    std::vector<std::string> arguments;
};

// Every start goes to a recorder, so nothing is really run (least of all a shut-down).
class ProgramLaunch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The recorder reads starterResult at the time of the call, so a test can change the
        // outcome later; left alone, it counts as success.
        SetProgramStarter([this](const std::string& program, const std::vector<std::string>& arguments) {
            calls.push_back({program, arguments});
            return starterResult;
        });
    }
    // The recorder holds a pointer to this fixture and must be removed before the fixture is gone;
    // an empty function brings back the real starter.
    void TearDown() override { SetProgramStarter({}); }

    std::vector<StartCall> calls;
    ProgramStartResult starterResult;
};

TEST_F(ProgramLaunch, EmptyCommandStartsNothing)
{
    // An empty text is also the answer for success, so the recorder has to show that nothing was
    // started.
    EXPECT_EQ(RunProgramOrCommand("", "-s"), "");
    EXPECT_TRUE(calls.empty());
}

TEST_F(ProgramLaunch, SystemRootStandsForTheSystemProgramFolder)
{
    // %SystemRoot%, with or without system32, becomes /usr/bin, and blanks round the command are
    // dropped. A plain name passes unchanged, and a lone pair of quotes is one empty argument.
    const struct {
        const char* command;
        const char* parameters;
        const char* program;
        std::vector<std::string> arguments;
    } cases[] = {
        {"%SystemRoot%\\system32\\prog", "", "/usr/bin/prog", {}},
        {"  %SystemRoot%\\prog \t", "  -a \"b c\"", "/usr/bin/prog", {"-a", "b c"}},
        {"%SystemRoot%\\system32\\工具\\prog", "x", "/usr/bin/工具/prog", {"x"}},
        {"prog-on-path", "\"\"", "prog-on-path", {""}},
    };
    for (const auto& c : cases) {
        calls.clear();
        EXPECT_EQ(RunProgramOrCommand(c.command, c.parameters), "") << c.command;
        ASSERT_EQ(calls.size(), 1u) << c.command;
        EXPECT_EQ(calls[0].program, c.program);
        EXPECT_EQ(calls[0].arguments, c.arguments) << c.command;
    }
}

TEST_F(ProgramLaunch, ShutDownEntryPowersOffWithLinuxArguments)
{
    // Seconds become whole minutes, rounded up: 30 gives +1, 90 gives +2, and 0 gives now. -f adds
    // no argument, -a turns into -c, and the text after -c becomes the last argument.
    const struct {
        const char* parameters;
        std::vector<std::string> arguments;
    } cases[] = {
        {"-s -f -t 0", {"-P", "now"}},
        {"-s", {"-P", "+1"}},  // Windows waits 30 seconds when no delay is given
        {" /S /T 90", {"-P", "+2"}},
        {"-r -t 60", {"-r", "+1"}},
        {"-a", {"-c"}},
        {"-s -t 600 -c \"备份 完成\"", {"-P", "+10", "备份 完成"}},
    };
    for (const auto& c : cases) {
        calls.clear();
        EXPECT_EQ(RunProgramOrCommand("自动关机(shutdown)", c.parameters), "") << c.parameters;
        ASSERT_EQ(calls.size(), 1u) << c.parameters;
        const std::string& program = calls[0].program;
        EXPECT_TRUE(program == "shutdown" || program.ends_with("/shutdown")) << program;
        EXPECT_EQ(calls[0].arguments, c.arguments) << c.parameters;
    }
}

TEST_F(ProgramLaunch, ShutDownParametersWithoutLinuxMeaningAreRefused)
{
    // The empty text and -f name no action, -t and -c lack a value, "soon" is no number, and
    // 400000000 is beyond the accepted delay.
    for (const char* parameters : {"", "-l", "-f", "-s -t", "-s -t soon", "-s -t 400000000", "-s -c"}) {
        calls.clear();
        EXPECT_EQ(RunProgramOrCommand(" 自动关机(shutdown) ", parameters),
                  "执行程序或命令: 自动关机(shutdown) 失败!\r\n失败原因:" + SystemErrorText(EINVAL))
            << parameters;
        EXPECT_TRUE(calls.empty()) << parameters;
    }
}

TEST_F(ProgramLaunch, DocumentsAndFoldersGoToTheDesktopHandlerWithoutParameters)
{
    const std::string home = std::getenv("HOME");
    const std::string document = home + "/说明.txt";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // call. Its disk name is UTF-8, while the starter is handed the GBK text.
    std::ofstream(GbkToUtf8(document)) << "text";
    for (const std::string& target : {document, home}) {
        calls.clear();
        EXPECT_EQ(RunProgramOrCommand(target, "-x"), "");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].program, "xdg-open");
        EXPECT_EQ(calls[0].arguments, std::vector<std::string>{target});
    }
}

TEST_F(ProgramLaunch, FailedStartGivesTheCommandAndTheSystemReason)
{
    SetProgramStarter({});  // the real starter: the program does not exist, so nothing runs
    EXPECT_EQ(
        RunProgramOrCommand("  /nonexistent/tovik-missing-program ", "a b"),
        "执行程序或命令: /nonexistent/tovik-missing-program 失败!\r\n失败原因:" + SystemErrorText(ENOENT));
    EXPECT_FALSE(SystemErrorText(ENOENT).empty());
}

TEST(SplitParameters, BlanksSeparateAndDoubleQuotesGroup)
{
    // Quotes may open inside a word, so a"b c"d is one argument; an unclosed quote runs to the
    // end. Backslashes and shell signs are plain characters.
    const struct {
        const char* parameters;
        std::vector<std::string> arguments;
    } cases[] = {
        {"", {}},
        {" \t ", {}},
        {"a  b\tc", {"a", "b", "c"}},
        {"\"x y\" z", {"x y", "z"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\" x", {"", "x"}},
        {"C:\\dir\\file \"unclosed part", {"C:\\dir\\file", "unclosed part"}},
        {"$(rm -rf ~) ; `x` | y", {"$(rm", "-rf", "~)", ";", "`x`", "|", "y"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitParameters(c.parameters), c.arguments) << c.parameters;
}

TEST_F(ProgramLaunch, OnlyWebAndMailAddressesAreOpened)
{
    for (const char* refused :
         {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.com/x", "www.example.com", "", "-h"}) {
        EXPECT_LE(OpenUrlInBrowser(refused), 32) << refused;
    }
    EXPECT_TRUE(calls.empty());

    // The scheme's case does not matter, and the address stays one argument, blank included.
    for (const char* accepted :
         {"https://example.com/a b?q=中文", "HTTP://example.com", "mailto:a@example.com"}) {
        calls.clear();
        EXPECT_GT(OpenUrlInBrowser(accepted), 32) << accepted;
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].program, "xdg-open");
        EXPECT_EQ(calls[0].arguments, std::vector<std::string>{accepted});
    }

    starterResult = ProgramStartResult{ENOENT, SystemErrorText(ENOENT)};
    EXPECT_LE(OpenUrlInBrowser("https://example.com"), 32);
}

}  // namespace
