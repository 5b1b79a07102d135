/*
 * Checks that a register or unregister switch is found in a command line, in either letter case,
 * only when nothing follows it.
 */
#include "plugins/server_switches.h"

#include <gtest/gtest.h>

TEST(ServerSwitches, TheSwitchMustBeTheWholeRestOfTheLine)
{
    // The search moves on from a switch character that does not fit: "--RegServer" fails at the
    // first dash and matches at the second. In "/Reg/Server" neither "Reg/Server" nor "Server"
    // matches.
    const struct {
        const char* line;
        ServerSwitch expected;
    } cases[] = {
        {"/RegServer", ServerSwitch::kRegister},
        {"-regserver", ServerSwitch::kRegister},
        {"/UNREGSERVER", ServerSwitch::kUnregister},
        {"-UnregServer", ServerSwitch::kUnregister},
        {"/RegServer now", ServerSwitch::kNone},  // more text after it: a normal start
        {"/RegServer ", ServerSwitch::kNone},
        {"1 /RegServer", ServerSwitch::kRegister},
        {"/local -UnregServer", ServerSwitch::kUnregister},  // the next switch character is tried
        {"--RegServer", ServerSwitch::kRegister},
        {"/Reg/Server", ServerSwitch::kNone},
        {"RegServer", ServerSwitch::kNone},
        {"/Embedding", ServerSwitch::kNone},
        {"", ServerSwitch::kNone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindServerSwitch(c.line), c.expected) << '"' << c.line << '"';
}

TEST(ServerSwitches, ArgumentsAreJoinedByBlanks)
{
    EXPECT_EQ(JoinArguments({"/RegServer", "now"}), "/RegServer now");
    // Joining comes first, so a separate argument after the switch cancels it just as text in the
    // same argument would.
    EXPECT_EQ(FindServerSwitch(JoinArguments({"/RegServer", "now"})), ServerSwitch::kNone);
    EXPECT_EQ(FindServerSwitch(JoinArguments({"2426", "-RegServer"})), ServerSwitch::kRegister);
    EXPECT_EQ(JoinArguments({}), "");
}
