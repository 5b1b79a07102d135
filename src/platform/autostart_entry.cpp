/*
 * Converts between a start-up command line and a desktop entry in the user's autostart folder.
 * Writing splits the command line into arguments for the Exec line and stores the original text
 * under a second key. Reading returns that stored text only while it still splits into the
 * arguments that Exec holds, and otherwise joins the Exec arguments anew. Strings are GBK in
 * memory and UTF-8 in the file, converted right at the file calls.
 */
#include "platform/autostart_entry.h"

#include "platform/desktop_exec_line.h"
#include "platform/file_system.h"
#include "platform/text_encoding.h"
#include "platform/user_folders.h"

#include <cerrno>
#include <string_view>

namespace {

// The command line as written, kept beside the Exec line so that reading gives back the same text;
// when the Exec line was changed by hand, the command line is rebuilt from it instead.
constexpr std::string_view kCommandLineKey = "X-Tovik-CommandLine";

// Quotes an argument only when it is empty or holds a space or tab: the arguments run and my file
// become run "my file". An empty argument has to appear as "" or it would vanish from the line.
std::string JoinAsCommandLine(const std::vector<std::string>& arguments)
{
    std::string line;
    for (const std::string& argument : arguments) {
        if (!line.empty()) line += ' ';
        const bool quote = argument.empty() || argument.find_first_of(" \t") != std::string::npos;
        line += quote ? "\"" + argument + "\"" : argument;
    }
    return line;
}

// The value of key in the [Desktop Entry] group, false when absent.
bool FindEntryValue(std::string_view text, std::string_view key, std::string& value)
{
    bool inMainGroup = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a line feed takes all the remaining text, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.starts_with('[')) {
            inMainGroup = line == "[Desktop Entry]";
        } else if (inMainGroup && line.starts_with(key)) {
            std::string_view rest = line.substr(key.size());
            // The key matched only as a prefix, so the next character other than a space must be
            // '='. Looking for Exec, a line ExecMode=1 stops at 'M' and is passed over.
            const std::size_t equals = rest.find_first_not_of(' ');
            if (equals == std::string_view::npos || rest[equals] != '=') continue;
            rest.remove_prefix(equals + 1);
            // For a value that is empty or all spaces the search gives npos, and substr would
            // throw on it; the limit to rest.size() yields an empty value instead.
            value = std::string(rest.substr(std::min(rest.size(), rest.find_first_not_of(' '))));
            return true;
        }
    }
    return false;
}

}  // namespace

std::string AutostartEntryPath()
{
    return UserConfigHome() + "/autostart/tovik.desktop";
}

bool WriteAutostartEntry(const std::string& commandLine)
{
    const std::vector<std::string> arguments = SplitCommandLine(commandLine);
    if (arguments.empty()) {
        errno = EINVAL;
        return false;
    }
    std::string text =
        "[Desktop Entry]\nType=Application\nName=Tovik\nExec=" + FormatExecLine(arguments) + "\n";
    // The whole command line is formatted as a single argument, so its blanks and quotes are kept
    // as text; reading therefore expects exactly one argument back.
    text += std::string(kCommandLineKey) + "=" + FormatExecLine({commandLine}) + "\n";
    if (!CreateFolderTree(UserConfigHome() + "/autostart")) return false;
    return WritePrivateFileAtomically(AutostartEntryPath(), GbkToUtf8(text));
}

bool ReadAutostartEntry(std::string& commandLine)
{
    std::string bytes;
    if (!ReadWholeFile(AutostartEntryPath(), bytes)) return false;
    const std::string text = Utf8ToGbk(bytes);
    std::string exec, written;
    if (!FindEntryValue(text, "Exec", exec)) {
        errno = ENOENT;
        return false;
    }
    const std::vector<std::string> arguments = ParseExecLine(exec);
    if (FindEntryValue(text, kCommandLineKey, written)) {
        const std::vector<std::string> original = ParseExecLine(written);
        // Arguments are compared rather than text, because Exec and the stored line are quoted by
        // different rules.
        if (original.size() == 1 && SplitCommandLine(original[0]) == arguments) {
            commandLine = original[0];
            return true;
        }
    }
    commandLine = JoinAsCommandLine(arguments);
    return true;
}

bool RemoveAutostartEntry()
{
    if (!PathExists(AutostartEntryPath())) {
        errno = ENOENT;
        return false;
    }
    return RemovePath(AutostartEntryPath());
}
