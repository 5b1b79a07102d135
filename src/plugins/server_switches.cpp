/*
 * Looks for a switch by testing the whole rest of the line after each "-" or "/" in turn.
 */
#include "plugins/server_switches.h"

#include <strings.h>

namespace {

bool EqualsIgnoringCase(std::string_view text, std::string_view word)
{
    // The sizes must match first: strncasecmp alone would accept a longer text that merely starts
    // with the word.
    return text.size() == word.size() && strncasecmp(text.data(), word.data(), word.size()) == 0;
}

}  // namespace

ServerSwitch FindServerSwitch(std::string_view commandLine)
{
    // With "/x -regserver" the rest "x -regserver" matches nothing, then "regserver" gives
    // kRegister.
    for (std::size_t at = commandLine.find_first_of("-/"); at != std::string_view::npos;
         at = commandLine.find_first_of("-/", at + 1)) {
        const std::string_view rest = commandLine.substr(at + 1);
        if (EqualsIgnoringCase(rest, "UnregServer")) return ServerSwitch::kUnregister;
        if (EqualsIgnoringCase(rest, "RegServer")) return ServerSwitch::kRegister;
    }
    return ServerSwitch::kNone;
}

std::string JoinArguments(const std::vector<std::string>& arguments)
{
    std::string line;
    for (const std::string& argument : arguments) {
        if (!line.empty()) line += ' ';
        line += argument;
    }
    return line;
}
