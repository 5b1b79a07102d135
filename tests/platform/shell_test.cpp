/*
 * Starts real and faked programs and looks at what reaches them and what comes back. StartProgram
 * passes each argument on unsplit, as UTF-8, and its result tells of a start that failed.
 * OpenWithDesktopHandler hands its target to xdg-open; a failure of the handler itself comes
 * later, through a callback that runs while the test pumps events. The program starter and PATH
 * belong to the whole process, so the tests put them back.
 */
#include "platform/shell.h"

#include "platform/text_encoding.h"
#include "support/fake_desktop_handler.h"
#include "support/pump_events.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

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

// Gives up after 500 tries of 10 ms, about five seconds. The closing line break marks the end of
// the output, so half-written text is not returned.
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
    // The shell finds the descriptor under /proc/self/fd if StartProgram let it through, and the
    // final echo writes the line break that ReadWhenComplete waits for.
    const std::string script = "printf '%s|%s|' \"$1\" \"$2\" > \"$3\"; [ -e /proc/self/fd/" +
                               std::to_string(inherited) + " ] && printf leaked >> \"$3\"; echo >> \"$3\"";
    // The second "sh" is $0, so the three after it are $1 to $3.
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
    // Takes out the fake before an ASSERT can end the test, since it refers to the local seen.
    SetProgramStarter({});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::vector<std::string>{"/tmp/a b.txt"});
    // As "./--manual" the target reads as a path; bare it would look like an option.
    EXPECT_EQ(seen[1], std::vector<std::string>{"./--manual"});
}

// The handler starts, then says it could not open the item: the caller hears why on its own thread,
// once; a handler that succeeds is not reported; a missing one is reported at once.
TEST(Shell, AHandlerThatCannotOpenTheTargetIsReportedLater)
{
    struct Case {
        int status;
        std::string reason;
    };
    for (const Case& c : {Case{3, DesktopHandlerFailure(3)}, Case{4, DesktopHandlerFailure(4)}, Case{0, ""}}) {
        FakeDesktopHandler handler(c.status);
        std::vector<std::string> reasons;
        const ProgramStartResult started =
            OpenWithDesktopHandler("/tmp", [&](const std::string& reason) { reasons.push_back(reason); });
        ASSERT_TRUE(started.Started()) << started.reason;
        if (c.reason.empty()) {
            PumpFor(std::chrono::milliseconds(500));
            EXPECT_TRUE(reasons.empty()) << c.status;
        } else {
            ASSERT_TRUE(PumpUntil([&] { return !reasons.empty(); })) << c.status;
            // Gives a second report the time to arrive and fail the check.
            PumpFor(std::chrono::milliseconds(100));
            EXPECT_EQ(reasons, std::vector<std::string>{c.reason});
        }
    }
    EXPECT_FALSE(DesktopHandlerFailure(3).empty());
    EXPECT_NE(DesktopHandlerFailure(3), DesktopHandlerFailure(4));

    // No handler at all: said at once, naming what is missing.
    const std::string path = std::getenv("PATH");
    // With just HOME to search, xdg-open is not found; the old PATH is back before the checks.
    setenv("PATH", std::getenv("HOME"), 1);
    const ProgramStartResult missing = OpenWithDesktopHandler("/tmp", [](const std::string&) { FAIL(); });
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(missing.error, ENOENT);
    EXPECT_NE(missing.reason.find("xdg-open"), std::string::npos) << missing.reason;
}

}  // namespace
