/*
 * Looks up and changes values in an INI-style text file, with no copy kept in memory between
 * calls. A look-up reads the file into lines, finds the section's range of lines and searches its
 * body; a change edits those lines and then replaces the whole file, so lines it does not touch
 * keep their text. The mutex makes the reading, editing and replacing one step for the threads of
 * this process.
 */
#include "platform/profile.h"

#include "platform/file_system.h"
#include "platform/registry_tree.h"
#include "platform/text_encoding.h"
#include "platform/user_folders.h"

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::mutex profileMutex;

std::string ProfileFolder()
{
    return UserConfigHome() + "/tovik";
}

std::string ProfilePath()
{
    return ProfileFolder() + "/win.ini";
}

std::string_view Trim(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    // Some character was found above, so the search from the end finds one too. Trimming "\r" lets
    // files with CRLF line ends be read.
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::vector<std::string> ReadProfileLines()
{
    std::string bytes;
    std::vector<std::string> lines;
    // A file that cannot be read gives no lines, so a look-up falls back to its default text.
    if (!ReadWholeFile(ProfilePath(), bytes)) return lines;
    std::string_view rest = bytes;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        lines.emplace_back(rest.substr(0, end));
        // A last line without a line feed still counts, and a final line feed adds no empty line:
        // "a=1\nb=2" gives two lines with or without one at the end.
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    return lines;
}

// The section named by a "[name]" line.
std::optional<std::string_view> SectionName(std::string_view line)
{
    line = Trim(line);
    if (!line.starts_with('[')) return std::nullopt;
    const std::size_t close = line.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    // Text after the bracket is ignored: "[ Main ] x" names "Main".
    return Trim(line.substr(1, close - 1));
}

bool IsKeyLine(std::string_view line, std::string_view key)
{
    // The first "=" ends the name, so a value may itself contain "=".
    const std::size_t equals = line.find('=');
    return equals != std::string_view::npos &&
           CompareNamesIgnoringCase(Trim(line.substr(0, equals)), key) == 0;
}

// The lines [begin, end) of the section: its header and its body; begin == end when it is absent.
struct SectionRange {
    std::size_t begin = 0, end = 0;
};

SectionRange FindSection(const std::vector<std::string>& lines, std::string_view section)
{
    SectionRange range;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto name = SectionName(lines[i]);
        if (!name) continue;
        // A non-empty range means the section was already found, so this header belongs to the
        // next one and ends it. With "[a]", "x=1", "[b]", section "a" gets the range 0 to 2.
        if (range.end != range.begin) {
            range.end = i;
            return range;
        }
        if (CompareNamesIgnoringCase(*name, section) == 0) range = {i, i + 1};
    }
    // No header followed the section, so it runs to the end of the file.
    if (range.end != range.begin) range.end = lines.size();
    return range;
}

bool HasLineBreak(const char* text)
{
    return text != nullptr && std::string_view(text).find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

DWORD GetProfileString(const char* section, const char* key, const char* defaultText, char* buffer,
                       DWORD size)
{
    // A size of zero has no room even for the NUL, and size - 1 below would wrap around.
    if (buffer == nullptr || size == 0) return 0;
    std::string value = defaultText != nullptr ? defaultText : "";
    if (section != nullptr && key != nullptr) {
        std::lock_guard lock(profileMutex);
        const std::vector<std::string> lines = ReadProfileLines();
        const SectionRange range = FindSection(lines, section);
        // Starts past the header; for an absent section the range is 0 to 0 and the loop does not
        // run.
        for (std::size_t i = range.begin + 1; i < range.end; ++i) {
            if (IsKeyLine(lines[i], key)) {
                value = Trim(std::string_view(lines[i]).substr(lines[i].find('=') + 1));
                break;
            }
        }
    }
    // Cut to size-1 bytes; a double-byte character is copied whole or not at all.
    std::size_t length = 0;
    // The break skips the increment, so length stays at the last whole character. With size 4 and
    // two double-byte characters, the second would need 4 bytes where 3 are free, so 2 are copied.
    for (std::size_t step = 1; length < value.size(); length += step) {
        step = IsGbkLeadByte(value[length]) ? 2 : 1;
        if (length + step > size - 1 || length + step > value.size()) break;
    }
    value.copy(buffer, length);
    buffer[length] = '\0';
    return static_cast<DWORD>(length);
}

BOOL WriteProfileString(const char* section, const char* key, const char* value)
{
    // These characters would change how the written line is read back, so nothing is written when
    // one is present.
    if (section == nullptr || HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value) ||
        std::string_view(section).find(']') != std::string_view::npos ||
        (key != nullptr && std::string_view(key).find('=') != std::string_view::npos))
        return FALSE;
    std::lock_guard lock(profileMutex);
    std::vector<std::string> lines = ReadProfileLines();
    SectionRange range = FindSection(lines, section);
    const auto at = lines.begin();
    if (key == nullptr) {
        // For an absent section the range is empty and nothing is erased; the file is still
        // rewritten.
        lines.erase(at + range.begin, at + range.end);
    } else {
        // The end of the range stands for "not found", since no line of the body has that index.
        std::size_t found = range.end;
        for (std::size_t i = range.begin + 1; i < range.end; ++i) {
            if (IsKeyLine(lines[i], key)) found = i;
        }
        if (found != range.end) {
            // The key keeps the spelling it was first written with.
            if (value != nullptr)
                lines[found] = lines[found].substr(0, lines[found].find('=') + 1) + value;
            else
                lines.erase(at + found);
        } else if (value != nullptr) {
            if (range.begin == range.end) {
                lines.push_back("[" + std::string(section) + "]");
                // The range now covers just the new header, so the entry goes directly below it.
                range = {lines.size() - 1, lines.size()};
            }
            std::size_t place = range.end;  // after the section's last entry, before blank lines
            // Stops below the header at the latest. For "[a]", "x=1", "", "[b]" place goes from 3
            // to 2, and the new entry lands above the blank line.
            while (place > range.begin + 1 && Trim(lines[place - 1]).empty())
                --place;
            // begin() is asked for again because the push_back above may have invalidated the
            // earlier iterator.
            lines.insert(lines.begin() + place, std::string(key) + "=" + value);
        }
    }
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    // The folder may not exist before the first write, so it is made first.
    return CreateFolderTree(ProfileFolder()) && WritePrivateFileAtomically(ProfilePath(), text);
}
