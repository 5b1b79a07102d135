/*
 * Finds, writes and reads the font tag of a chat text. Both searches walk the text through
 * ForEachBrace, but FindFontTag settles on the last brace while ReadFontTrailer cuts at the first
 * tag opening. MakeFontTrailer writes the fields in the order in which ReadFontFields reads them,
 * so the two must change together.
 */
#include "net/font_tag.h"

#include "common/string_helpers.h"
#include "platform/text_encoding.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Seven: sizeof also counts the terminating zero, which is taken off here.
constexpr std::size_t kOpeningLength = sizeof kFontTagOpening - 1;

// Byte positions of the opening braces that start a character, in text order.
template <typename Visit>
void ForEachBrace(std::string_view text, Visit visit)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsGbkLeadByte(static_cast<unsigned char>(text[i]))) {
            // A GBK trail byte can have the value of '{' (0x7B), so it is skipped together with
            // its lead byte.
            ++i;
            continue;
        }
        // The visitor ends the walk by returning false.
        if (text[i] == '{' && !visit(i)) return;
    }
}

bool StartsTagAt(std::string_view text, std::size_t position)
{
    // Near the end of the text substr yields fewer bytes, which then compare unequal.
    return text.substr(position, kOpeningLength) == kFontTagOpening;
}

// Reads one decimal number after blanks, as "%d" would; false when there is none.
bool ReadNumber(const char*& cursor, long* value)
{
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(cursor, &end, 10);
    // Without digits strtol leaves end at the start; cursor and value then stay as they were.
    if (end == cursor) return false;
    *value = number;
    cursor = end;
    return true;
}

// Reads the face name, one word without blanks, as "%s" would; false when there is none.
bool ReadFaceName(const char*& cursor, char (&face)[32])
{
    while (*cursor != '\0' && std::isspace(static_cast<unsigned char>(*cursor)))
        ++cursor;
    const char* start = cursor;
    while (*cursor != '\0' && !std::isspace(static_cast<unsigned char>(*cursor)))
        ++cursor;
    if (cursor == start) return false;
    const std::string word(start, cursor);
    CopyStringN(face, word.c_str(), sizeof face);
    return true;
}

// Stops at the first field that cannot be read, and the fields after it keep what the caller put
// there: "-12 0 ;}" sets the height and the width and nothing else.
void ReadFontFields(const char* cursor, ChatFont& font)
{
    LONG* const wide[] = {&font.lfHeight, &font.lfWidth, &font.lfEscapement, &font.lfOrientation,
                          &font.lfWeight};
    BYTE* const narrow[] = {&font.lfItalic,  &font.lfUnderline,     &font.lfStrikeOut,
                            &font.lfCharSet, &font.lfOutPrecision,  &font.lfClipPrecision,
                            &font.lfQuality, &font.lfPitchAndFamily};
    long value = 0;
    for (LONG* field : wide) {
        if (!ReadNumber(cursor, &value)) return;
        *field = static_cast<LONG>(value);
    }
    // These fields are one byte wide, so just the low eight bits count: 257 is stored as 1.
    for (BYTE* field : narrow) {
        if (!ReadNumber(cursor, &value)) return;
        *field = static_cast<BYTE>(value & 0xFF);
    }
    if (!ReadFaceName(cursor, font.lfFaceName)) return;
    // The number ends at the first character that is no digit, so "255;}" gives 255.
    if (ReadNumber(cursor, &value)) font.color = static_cast<COLORREF>(value);
}

}  // namespace

std::size_t FindFontTag(std::string_view text)
{
    std::size_t last = std::string_view::npos;
    ForEachBrace(text, [&](std::size_t position) {
        last = position;
        return true;
    });
    if (last == std::string_view::npos || last + kOpeningLength >= text.size() || !StartsTagAt(text, last))
        return std::string_view::npos;
    return last;
}

std::string_view TextBeforeFontTag(std::string_view text)
{
    // Without a tag the position is npos, and substr then returns the whole text. The result
    // points into the caller's text and must not outlive it.
    return text.substr(0, FindFontTag(text));
}

std::string MakeFontTrailer(const ChatFont& font)
{
    // Even five 20-character numbers and eight three-digit ones, each with its blank, take 137
    // characters, so they fit.
    char numbers[160];
    std::snprintf(numbers, sizeof numbers, "%ld %ld %ld %ld %ld %u %u %u %u %u %u %u %u ",
                  static_cast<long>(font.lfHeight), static_cast<long>(font.lfWidth),
                  static_cast<long>(font.lfEscapement), static_cast<long>(font.lfOrientation),
                  static_cast<long>(font.lfWeight), font.lfItalic, font.lfUnderline, font.lfStrikeOut,
                  font.lfCharSet, font.lfOutPrecision, font.lfClipPrecision, font.lfQuality,
                  font.lfPitchAndFamily);
    return std::string(kFontTagOpening) + numbers + std::string(FixedFieldText(font.lfFaceName)) + " " +
           std::to_string(font.color) + ";}";
}

ChatFont ReadFontTrailer(std::string& text, FontTrailerForm form, const ChatFont& fallback)
{
    std::size_t first = std::string::npos;
    ForEachBrace(text, [&](std::size_t position) {
        if (!StartsTagAt(text, position)) return true;
        first = position;
        return false;
    });
    const bool lineFeed = form == FontTrailerForm::LineFeed;
    if (first == std::string::npos || !text.ends_with(lineFeed ? ";}\n" : ";}")) return fallback;
    ChatFont font = DefaultChatFont();
    // The fields are read before the cut, because the cursor points into text itself.
    ReadFontFields(text.c_str() + first + kOpeningLength, font);
    text.erase(first);
    // The cut took the line feed along with the tag, so it is put back: "hi{/font;...;}\n" becomes
    // "hi\n".
    if (lineFeed) text += '\n';
    return font;
}
