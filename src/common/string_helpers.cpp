/*
 * Cuts, splits, trims, replaces and compares byte texts without keeping state between calls.
 * Functions that could break a double-byte character, such as the bounded copy and the case
 * mapping, step over lead and trail byte together, while searches for separators go byte by byte.
 * The trimming functions return views into the caller's text, which must outlive them; splitting
 * and replacing return copies. TokenizeString instead changes the text it is given.
 */
#include "common/string_helpers.h"

#include "platform/text_encoding.h"

#include <cctype>
#include <cstring>

// Measures the part that fits in whole characters, then copies it at once. With size 4, one ASCII
// letter and two double-byte characters, the length goes 1, 3, and 5 would exceed 3, so three
// bytes and the NUL are stored. A null source gives an empty text.
void CopyStringN(char* destination, const char* source, int size)
{
    if (size < 1) return;
    int length = 0;
    while (source != nullptr && source[length] != '\0') {
        // A lead byte right before the NUL counts as one byte; a step of two would jump over the
        // end of the text.
        const int step =
            IsGbkLeadByte(static_cast<unsigned char>(source[length])) && source[length + 1] != '\0' ? 2 : 1;
        if (length + step > size - 1) break;
        length += step;
    }
    if (length > 0) std::memcpy(destination, source, length);
    destination[length] = '\0';
}

// For "a,,b" the calls give "a", "b" and then nullptr.
char* TokenizeString(char* text, char separator, char** context)
{
    char* position = text != nullptr ? text : *context;
    if (position == nullptr) return nullptr;
    while (*position == separator && *position != '\0')
        ++position;
    // The context stays on the NUL, so further calls with a null text keep returning nullptr.
    if (*position == '\0') {
        *context = position;
        return nullptr;
    }
    char* token = position;
    while (*position != '\0' && *position != separator)
        ++position;
    // Moves past a separator it overwrote, but not past the text's own NUL.
    if (*position != '\0') *position++ = '\0';
    *context = position;
    return token;
}

namespace {

constexpr std::string_view kWhiteSpace = " \t\r\n\v\f";

// Where the n-th occurrence (from 1) of separator starts, or npos when there are fewer.
std::size_t FindOccurrence(std::string_view text, std::string_view separator, int n)
{
    // An empty separator would be found at the same place again and again.
    if (separator.empty()) return std::string_view::npos;
    std::size_t position = 0;
    for (int found = 1;; ++found) {
        position = text.find(separator, position);
        if (position == std::string_view::npos || found == n) return position;
        position += separator.size();
    }
}

}  // namespace

// For "a|b|c" with from 1 and to 2, start is 2 and end is 3, which gives "b".
std::string GetDelimitedText(std::string_view text, std::string_view separator, int from, int to)
{
    if (from < 0) return {};
    std::size_t start = 0;
    if (from > 0) {
        const std::size_t found = FindOccurrence(text, separator, from);
        start = found == std::string_view::npos ? text.size() : found + separator.size();
    }
    std::size_t end = text.size();
    if (to == 0) {
        end = 0;
    } else if (to > 0) {
        // A missing occurrence is npos, the largest value, so the minimum turns it into the end of
        // the text.
        end = std::min(FindOccurrence(text, separator, to), text.size());
    }
    // Also keeps end - start from wrapping round when to lies before from.
    if (end <= start) return {};
    return std::string(text.substr(start, end - start));
}

std::vector<std::string> SplitString(std::string_view text, std::string_view separator, bool trim,
                                     bool keepEmpty)
{
    std::vector<std::string> fields;
    text = TrimWhiteSpace(text);
    // A separator made of white space alone becomes empty here and so gives no fields.
    separator = TrimWhiteSpace(separator);
    if (separator.empty()) return fields;
    while (!text.empty()) {
        const std::size_t end = text.find(separator);
        std::string_view field = text.substr(0, end);
        if (trim) field = TrimWhiteSpace(field);
        if (!field.empty() || keepEmpty) fields.emplace_back(field);
        // A separator at the very end leaves nothing behind it, so the loop stops without adding a
        // last empty field.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + separator.size());
        if (trim) text = TrimWhiteSpace(text);
    }
    return fields;
}

// Text that was put in is not searched again: ":::" with "::" replaced by ";" gives ";:".
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to)
{
    if (from.empty()) return std::string(text);
    std::string replaced;
    replaced.reserve(text.size());
    for (std::size_t at; (at = text.find(from)) != std::string_view::npos;
         text.remove_prefix(at + from.size())) {
        replaced.append(text.substr(0, at));
        replaced.append(to);
    }
    replaced.append(text);
    return replaced;
}

void CollapseDoubleColons(std::string& text)
{
    text = ReplaceAll(text, "::", ";");
}

BOOL ContainsDbcsChars(std::string_view text)
{
    for (const char c : text) {
        // Without the cast, a signed char above 0x7F would be negative and never reach 0xA1.
        if (static_cast<unsigned char>(c) >= 0xA1) return TRUE;
    }
    return FALSE;
}

std::string IntToString(int value)
{
    return std::to_string(value);
}

std::string_view TrimWhiteSpace(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string_view::npos) return {};
    return TrimRightWhiteSpace(text.substr(first));
}

std::string_view TrimRightWhiteSpace(std::string_view text)
{
    // When nothing but white space is found, npos + 1 wraps to 0 and the result is empty.
    return text.substr(0, text.find_last_not_of(kWhiteSpace) + 1);
}

namespace {

// Shifts the 26 letters starting at from to those starting at to. A trail byte can have the value
// of an ASCII letter, so the byte after a lead byte is skipped; changing it would make another
// character.
std::string MapAsciiLetters(std::string_view text, char from, char to)
{
    std::string mapped(text);
    for (std::size_t i = 0; i < mapped.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(mapped[i]);
        if (IsGbkLeadByte(c) && i + 1 < mapped.size())
            ++i;
        else if (c >= from && c < from + 26)
            mapped[i] = static_cast<char>(c - from + to);
    }
    return mapped;
}

}  // namespace

std::string MakeUpperAscii(std::string_view text)
{
    return MapAsciiLetters(text, 'a', 'A');
}

std::string MakeLowerAscii(std::string_view text)
{
    return MapAsciiLetters(text, 'A', 'a');
}

// Compares unsigned bytes with a to z raised to capitals, so "_" (0x5F) sorts behind "a", which
// counts as 0x41.
bool AsciiCaseLess::operator()(std::string_view a, std::string_view b) const
{
    // A byte after a GBK lead byte is a trail byte, which MakeUpperAscii keeps as it is.
    bool trailA = false, trailB = false;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const unsigned char rawA = static_cast<unsigned char>(a[i]), rawB = static_cast<unsigned char>(b[i]);
        const unsigned char ca = !trailA && rawA >= 'a' && rawA <= 'z' ? rawA - 'a' + 'A' : rawA;
        const unsigned char cb = !trailB && rawB >= 'a' && rawB <= 'z' ? rawB - 'a' + 'A' : rawB;
        if (ca != cb) return ca < cb;
        // A byte in trail position cannot open a new pair, even if its value is also that of a
        // lead byte.
        trailA = !trailA && IsGbkLeadByte(rawA);
        trailB = !trailB && IsGbkLeadByte(rawB);
    }
    // When one text is the beginning of the other, the shorter comes first.
    return a.size() < b.size();
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // tolower is undefined for negative values other than EOF, hence the casts.
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}
