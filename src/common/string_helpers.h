#pragma once
// Bounded copies and the splitting of delimited protocol texts. Texts are GBK bytes; separators are
// matched byte by byte, so a separator byte that is the trail byte of a double-byte character also splits.
#include "platform/win_types.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// Copies at most size-1 bytes of source into destination and always terminates it; a double-byte
// character that would not fit whole is left out. Does nothing when size is below 1.
void CopyStringN(char* destination, const char* source, int size);

// strtok with a single separator byte and the position kept in *context: pass the text on the first
// call and nullptr after. Runs of separators count as one, so no token is ever empty. Writes NULs into text.
char* TokenizeString(char* text, char separator, char** context);

// The text between the end of the from-th and the start of the to-th occurrence of separator (counting
// from 1, left to right). from 0 is the start of the text, a negative to its end, a negative from gives
// "". A missing occurrence stands at the end of the text. Field i of a delimited text is (i, i + 1).
std::string GetDelimitedText(std::string_view text, std::string_view separator, int from, int to);

// Splits text at separator after trimming both. Fields are trimmed when trim is set; empty fields are
// kept when keepEmpty is set, except a last one behind a trailing separator. An empty separator gives
// no fields.
std::vector<std::string> SplitString(std::string_view text, std::string_view separator, bool trim,
                                     bool keepEmpty);

// Every occurrence of from replaced by to, left to right, without overlaps; an empty from changes nothing.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

// Replaces every "::" by ";", left to right.
void CollapseDoubleColons(std::string& text);

// 1 when any byte is 0xA1 or above (part of a GBK double-byte character).
BOOL ContainsDbcsChars(std::string_view text);

std::string IntToString(int value);

// The text without the ASCII white space (blank, tab, CR, LF, VT, FF) at both ends.
std::string_view TrimWhiteSpace(std::string_view text);
// The same at the end only.
std::string_view TrimRightWhiteSpace(std::string_view text);

// The text with ASCII letters in upper (lower) case; double-byte characters are left whole, trail
// bytes included.
std::string MakeUpperAscii(std::string_view text);
std::string MakeLowerAscii(std::string_view text);
// Orders texts as their MakeUpperAscii forms would be ordered, without making them.
struct AsciiCaseLess {
    bool operator()(std::string_view a, std::string_view b) const;
};

// A fixed character field's text up to its NUL, never beyond the field.
template <std::size_t N>
std::string_view FixedFieldText(const char (&field)[N])
{
    return std::string_view(field, strnlen(field, N));
}

// Copies one fixed field's text into another, cut to fit with its NUL.
template <std::size_t N, std::size_t M>
void CopyFixedField(char (&to)[N], const char (&from)[M])
{
    const std::string_view text = FixedFieldText(from);
    const std::size_t length = text.size() < N - 1 ? text.size() : N - 1;
    std::memcpy(to, text.data(), length);
    to[length] = 0;
}

// TRUE when text begins with prefix, ASCII letters compared without regard to case.
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix);
