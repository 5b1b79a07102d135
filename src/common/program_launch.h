#pragma once
// Running what the user chose (a reminder's or a plug-in's program) and opening web addresses.
// Nothing here goes through a shell: programs get an argument list. Texts are GBK.
#include "platform/shell.h"
#include "platform/win_types.h"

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
// When the handler started and then reports that nothing opened the address, failed hears why.
int OpenUrlInBrowser(const std::string& address, HandlerFailed failed = {});

// Tells the user in a box over owner, which does not wait, that the address did not open, and why.
void SayUrlNotOpened(HWND owner, const std::string& address, const std::string& reason);
// Opens a web or mail address; when no handler starts or the desktop reports that nothing opened it,
// the user is told (SayUrlNotOpened). Other addresses are refused without a word. True when started.
bool OpenWebAddressOrSay(HWND owner, const std::string& address);
