#pragma once
// Command lines in the two forms the program meets: the Windows form of a start-up command ("\"path\"
// 1 /local": a program path, quoted or not, and blank-separated arguments) and the Exec line of a
// freedesktop.org desktop entry (the quoting and escapes that desktop entry files use). GBK texts.
#include <string>
#include <string_view>
#include <vector>

// The program and its arguments. A quoted program ends at its closing quote; an unquoted one is the
// longest blank-separated start of the line that names an existing file (the first word when none
// does). Arguments are separated by blanks, and double quotes group blanks into one argument.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// The Exec value for the arguments, escaped as a desktop-entry string value.
std::string FormatExecLine(const std::vector<std::string>& arguments);
// The arguments of an Exec value as it stands in the file; field codes other than "%%" are dropped.
std::vector<std::string> ParseExecLine(std::string_view value);
