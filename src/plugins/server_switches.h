#pragma once
// The command-line switches that install or remove the program's automation service and end the
// program: "RegServer" or "UnregServer" after "-" or "/", in any case, as the whole rest of the line.
// "/RegServer now" registers nothing and the program starts as usual.
#include <string>
#include <string_view>
#include <vector>

enum class ServerSwitch { kNone, kRegister, kUnregister };

ServerSwitch FindServerSwitch(std::string_view commandLine);

// The arguments after the program as one line, joined by blanks, as the switches are looked for.
std::string JoinArguments(const std::vector<std::string>& arguments);
