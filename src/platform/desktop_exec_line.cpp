/*
 * Converts between argument lists and the two command-line texts. SplitCommandLine settles the
 * program first, asking the file system where an unquoted path with blanks in it ends, and leaves
 * the rest to AppendWords. FormatExecLine applies two layers, argument quoting and then
 * string-value escaping, and ParseExecLine takes them off in the reverse order, so a change in one
 * direction needs its match in the other. Malformed text, such as an unclosed quote, is not
 * reported but still yields arguments.
 */
#include "platform/desktop_exec_line.h"

#include "platform/file_system.h"

namespace {

constexpr std::string_view kBlanks = " \t";
// Characters that make an Exec argument need quotes, and those escaped by a backslash inside quotes.
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
constexpr std::string_view kEscapedInQuotes = "\"`$\\";

bool IsBlank(char c)
{
    return kBlanks.find(c) != std::string_view::npos;
}

// Splits at blanks; double quotes group and are removed. Under the Exec rules a backslash inside quotes
// takes the next character as it is, and "%%" is a '%' while other field codes are dropped.
void AppendWords(std::string_view text, bool execRules, std::vector<std::string>& words)
{
    std::string word;
    // inWord is kept apart from the contents of word, because two quotes with nothing between them
    // are still an argument, an empty one.
    bool inWord = false, quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (execRules && c == '%' && i + 1 < text.size()) {
            // The character after '%' is consumed either way. A dropped code does not set inWord,
            // so a %U standing alone leaves no empty argument, and a%fb becomes ab.
            if (text[++i] == '%') word += '%', inWord = true;
        } else if (execRules && quoted && c == '\\' && i + 1 < text.size()) {
            word += text[++i];
        } else if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (IsBlank(c) && !quoted) {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    // Ends the last word, also when its quote was never closed.
    if (inWord) words.push_back(std::move(word));
}

// An empty argument must be quoted or it would vanish between the blanks. Percent signs are
// doubled last, in bare and quoted text alike: 50% becomes 50%%.
std::string QuoteExecArgument(const std::string& argument)
{
    std::string out;
    if (!argument.empty() && argument.find_first_of(kReserved) == std::string::npos) {
        out = argument;
    } else {
        out = "\"";
        for (const char c : argument) {
            if (kEscapedInQuotes.find(c) != std::string_view::npos) out += '\\';
            out += c;
        }
        out += '"';
    }
    std::string withPercents;
    for (const char c : out) {
        withPercents += c;
        if (c == '%') withPercents += '%';  // a lone '%' would start a field code
    }
    return withPercents;
}

std::string EscapeStringValue(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    // Readers of desktop entries ignore spaces after the equals sign, so a leading space survives
    // only as an escape.
    if (!out.empty() && out[0] == ' ') out.replace(0, 1, "\\s");
    return out;
}

std::string UnescapeStringValue(std::string_view value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (const char next = value[++i]) {
            case 's':
                out += ' ';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case '\\':
                out += '\\';
                break;
            default:
                // An unknown escape keeps its backslash, so no character is lost.
                out += '\\', out += next;
        }
    }
    return out;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view commandLine)
{
    std::vector<std::string> arguments;
    std::size_t start = commandLine.find_first_not_of(kBlanks);
    if (start == std::string_view::npos) return arguments;
    std::size_t rest;
    if (commandLine[start] == '"') {
        const std::size_t close = commandLine.find('"', start + 1);
        rest = close == std::string_view::npos ? commandLine.size() : close + 1;
        arguments.emplace_back(
            commandLine.substr(start + 1, (close == std::string_view::npos ? rest : close) - start - 1));
    } else {
        rest = commandLine.find_first_of(kBlanks, start);
        if (rest == std::string_view::npos) rest = commandLine.size();
        // For /opt/my app/run 1 /local the candidates are the whole line, then /opt/my app/run 1,
        // then /opt/my app/run, which is taken if it is a file. The loop stops at the first blank,
        // where rest already marks the first word as the fallback.
        for (std::size_t end = commandLine.size(); end > rest;
             end = commandLine.find_last_of(kBlanks, end - 1)) {  // longest first
            const std::string candidate(commandLine.substr(start, end - start));
            if (!IsBlank(candidate.back()) && PathExists(candidate) && !IsDirectory(candidate)) {
                rest = end;
                break;
            }
        }
        arguments.emplace_back(commandLine.substr(start, rest - start));
    }
    // Text directly after a closing quote becomes an argument of its own.
    AppendWords(commandLine.substr(rest), false, arguments);
    return arguments;
}

std::string FormatExecLine(const std::vector<std::string>& arguments)
{
    std::string line;
    for (const std::string& argument : arguments) {
        if (!line.empty()) line += ' ';
        line += QuoteExecArgument(argument);
    }
    // A backslash is therefore doubled twice: a\b is quoted as "a\\b" and written as "a\\\\b".
    return EscapeStringValue(line);
}

std::vector<std::string> ParseExecLine(std::string_view value)
{
    std::vector<std::string> arguments;
    AppendWords(UnescapeStringValue(value), true, arguments);
    return arguments;
}
