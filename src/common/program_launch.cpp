/*
 * Carries out Windows-style commands and opens addresses on a Linux desktop. RunProgramOrCommand
 * rewrites the system folder, splits the parameters and passes them to the shutdown translation or
 * to StartCommand, then returns an empty text or a failure message for the user. OpenUrlInBrowser
 * lets three kinds of address through to the desktop's handler and answers with a code;
 * OpenWebAddressOrSay adds the message boxes.
 */
#include "common/program_launch.h"

#include "common/string_helpers.h"
#include "platform/message_box.h"
#include "platform/message_window.h"
#include "platform/shell.h"
#include "platform/text_encoding.h"

#include <QStandardPaths>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view kBlanks = " \t\r\n";

std::string TrimLeft(const std::string& text)
{
    const std::size_t start = text.find_first_not_of(kBlanks);
    return start == std::string::npos ? std::string() : text.substr(start);
}

void ReplaceAll(std::string& text, std::string_view from, const std::string& to)
{
    // The search goes on behind the inserted text, so a replacement that contains from is not
    // replaced again. An empty from must not be passed, as it is found everywhere.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// "%SystemRoot%\system32\notepad.exe" becomes "/usr/bin/notepad.exe"; a bare "%SystemRoot%" names the
// same folder. The Windows separators behind the placeholder become '/', stepping over double-byte
// characters, whose second byte may be a backslash.
std::string ReplaceSystemRoot(std::string command)
{
    const std::size_t first = command.find("%SystemRoot%");
    if (first == std::string::npos) return command;
    const std::string folder = SystemProgramFolder();
    // The longer form must go first; otherwise "\system32" would be left standing behind the
    // folder.
    ReplaceAll(command, "%SystemRoot%\\system32", folder);
    ReplaceAll(command, "%SystemRoot%", folder);
    // The first placeholder's position is still where the inserted folder begins, and backslashes
    // before it stay as they are.
    for (std::size_t i = first; i < command.size(); ++i) {
        if (IsGbkLeadByte(static_cast<unsigned char>(command[i]))) {
            ++i;
        } else if (command[i] == '\\') {
            command[i] = '/';
        }
    }
    return command;
}

// The seconds of "-t", as the Windows shut-down program accepts them (up to ten years).
std::optional<long> ParseDelaySeconds(const std::string& text)
{
    // Nine digits at most fit a long of 32 bits, so strtol cannot overflow. Signs and blanks are
    // refused along with other characters.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const long seconds = std::strtol(text.c_str(), nullptr, 10);
    if (seconds > 315360000) return std::nullopt;
    return seconds;
}

// Translates the Windows shut-down parameters into those of the Linux shutdown program:
// -s power off, -r restart, -a cancel, -f (force) has no counterpart, -t seconds (30 when absent)
// becomes whole minutes rounded up, -c comment becomes the message to logged-in users.
std::optional<std::vector<std::string>> LinuxShutdownArguments(const std::vector<std::string>& windows)
{
    // Stays 0 until -s, -r or -a is seen; the last of them wins.
    char mode = 0;
    long seconds = 30;
    std::string comment;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const std::string& option = windows[i];
        // One unknown or misshapen option rejects the whole list, so no half-understood shutdown
        // is started. Options may open with '-' or '/', in either case: "/S" equals "-s".
        if (option.size() != 2 || (option[0] != '-' && option[0] != '/')) return std::nullopt;
        const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(option[1])));
        switch (letter) {
            case 's':
            case 'r':
            case 'a':
                mode = letter;
                break;
            case 'f':
                break;
            case 't': {
                // Steps onto the value so that the loop does not read it as an option; a missing
                // value fails.
                if (++i == windows.size()) return std::nullopt;
                const std::optional<long> parsed = ParseDelaySeconds(windows[i]);
                if (!parsed) return std::nullopt;
                seconds = *parsed;
                break;
            }
            case 'c':
                if (++i == windows.size()) return std::nullopt;
                // Taken as it stands, even when it begins with '-'.
                comment = windows[i];
                break;
            default:
                return std::nullopt;
        }
    }
    if (mode == 0) return std::nullopt;
    // Cancelling drops any delay and comment given with it.
    if (mode == 'a') return std::vector<std::string>{"-c"};
    // Adding 59 rounds up: 30 seconds give 89 / 60 = 1 and "+1", 61 give 120 / 60 = 2 and "+2".
    // The time must stand before the message that may follow.
    std::vector<std::string> translated{mode == 's' ? "-P" : "-r",
                                        seconds == 0 ? "now" : "+" + std::to_string((seconds + 59) / 60)};
    if (!comment.empty()) translated.push_back(comment);
    return translated;
}

// Many distributions leave the administrator's folders off a user's PATH.
std::string ShutdownProgram()
{
    QString found = QStandardPaths::findExecutable("shutdown");
    if (found.isEmpty()) found = QStandardPaths::findExecutable("shutdown", {"/usr/sbin", "/sbin"});
    // When neither search finds it, the bare name is passed on and StartProgram settles the
    // outcome.
    return found.isEmpty() ? std::string("shutdown") : QStringToGbk(found);
}

ProgramStartResult StartPowerOff(const std::vector<std::string>& windowsParameters)
{
    const std::optional<std::vector<std::string>> arguments = LinuxShutdownArguments(windowsParameters);
    // Parameters that cannot be translated are reported as an invalid argument, and nothing is
    // started.
    if (!arguments) return ProgramStartResult{EINVAL, SystemErrorText(EINVAL)};
    return StartProgram(ShutdownProgram(), *arguments);
}

// A path to a folder or to a file that is not a program goes to the desktop's handler, as a document.
ProgramStartResult StartCommand(const std::string& command, const std::vector<std::string>& arguments)
{
    // A bare name skips the file test and goes straight to StartProgram.
    if (command.find('/') != std::string::npos) {
        // The file system calls take the UTF-8 form, while the start functions are given the GBK
        // command.
        const std::string native = GbkToUtf8(command);
        struct stat status {};
        // A path that cannot be examined falls through to StartProgram, which then reports the
        // result. The arguments are not handed on to the desktop's handler.
        if (stat(native.c_str(), &status) == 0 &&
            (S_ISDIR(status.st_mode) || access(native.c_str(), X_OK) != 0)) {
            return OpenWithDesktopHandler(command);
        }
    }
    return StartProgram(command, arguments);
}

}  // namespace

// Splits at blanks outside double quotes and drops the quotes: -c "power off" gives two arguments,
// the second with its blank. Going byte by byte is enough, as the trail bytes of GBK start at
// 0x40, above the quote and the blanks.
std::vector<std::string> SplitParameters(const std::string& parameters)
{
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    for (const char c : parameters) {
        if (c == '"') {
            quoted = !quoted;
            // A quote opens an argument by itself, so "" yields an empty one.
            inArgument = true;
        } else if (!quoted && kBlanks.find(c) != std::string_view::npos) {
            if (inArgument) arguments.push_back(current);
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    // The last argument has no blank behind it; an unclosed quote also ends here.
    if (inArgument) arguments.push_back(current);
    return arguments;
}

std::string RunProgramOrCommand(const std::string& command, const std::string& parameters)
{
    if (command.empty()) return {};
    const std::string shownCommand(TrimWhiteSpace(ReplaceSystemRoot(command)));
    const std::vector<std::string> arguments = SplitParameters(TrimLeft(parameters));
    // The marker text may stand anywhere in the command. The command itself is then not run; only
    // its parameters are translated for the shutdown program.
    const ProgramStartResult result = shownCommand.find("自动关机") != std::string::npos
                                          ? StartPowerOff(arguments)
                                          : StartCommand(shownCommand, arguments);
    if (result.Started()) return {};
    return "执行程序或命令: " + shownCommand + " 失败!\r\n失败原因:" + result.reason;
}

int OpenUrlInBrowser(const std::string& address, HandlerFailed failed)
{
    const bool openable = StartsWithIgnoringCase(address, "http://") ||
                          StartsWithIgnoringCase(address, "https://") ||
                          StartsWithIgnoringCase(address, "mailto:");
    // Refused before the handler is involved, so failed is not called for such an address.
    if (!openable) return kUrlKindRefused;
    return OpenWithDesktopHandler(address, std::move(failed)).Started() ? kUrlOpened : kUrlHandlerNotStarted;
}

void SayUrlNotOpened(HWND owner, const std::string& address, const std::string& reason)
{
    // An owner that is no longer a window is replaced by none. The empty callback suffices, as OK
    // is the only button.
    AskQuestion(IsWindow(owner) ? owner : nullptr, "无法打开“" + address + "”：" + reason + "。", "提示",
                MB_OK | MB_ICONWARNING, [](int) {});
}

bool OpenWebAddressOrSay(HWND owner, const std::string& address)
{
    const int result = OpenUrlInBrowser(
        address, [owner, address](const std::string& reason) { SayUrlNotOpened(owner, address, reason); });
    // Only a handler that did not start is reported here; a refused kind of address returns false
    // without a message.
    if (result == kUrlHandlerNotStarted) SayUrlNotOpened(owner, address, "桌面上没有能打开它的程序");
    return result == kUrlOpened;
}
