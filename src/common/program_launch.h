#pragma once
// Running what the user chose (a reminder's or a plug-in's program) and opening web addresses.
// Nothing here goes through a shell: programs get an argument list. Texts are GBK.
#include <string>
#include <vector>

// Runs command with parameters and returns the empty text on success, else the error text to show.
// The command is a program path, a program name found on PATH, or a file or folder that the desktop's
// handler opens (parameters then do not apply). "%SystemRoot%\system32" and "%SystemRoot%" stand for
// the system program folder; a command naming the "自动关机" entry powers the computer off, with the
// Windows shut-down parameters (-s, -r, -a, -f, -t seconds, -c comment) translated for Linux.
std::string RunProgramOrCommand(const std::string& command, const std::string& parameters);

// Splits parameters into arguments: blanks separate, double quotes group (and are removed).
std::vector<std::string> SplitParameters(const std::string& parameters);

// Results of OpenUrlInBrowser; like the system's open call, a result above 32 is success.
constexpr int kUrlOpened = 33;
constexpr int kUrlHandlerNotStarted = 2;
constexpr int kUrlKindRefused = 31;

// Opens an http, https or mailto address with the desktop's handler; any other address is refused.
int OpenUrlInBrowser(const std::string& address);
