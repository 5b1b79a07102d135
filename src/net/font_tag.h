#pragma once
// The font tag that extended clients append to a chat text: "{/font;" followed by the thirteen font
// numbers, the face name and the colour, then ";}" and a line feed.
#include "common/chat_font.h"

#include <string>
#include <string_view>

inline constexpr char kFontTagOpening[] = "{/font;";

// Where the font tag starts: the last opening brace of the text when the seven bytes from it are
// "{/font;" and more text follows them; npos otherwise. A trail byte of a double-byte character is
// never taken for a brace.
std::size_t FindFontTag(std::string_view text);

// The text before its font tag (the whole text when it has none).
std::string_view TextBeforeFontTag(std::string_view text);

// The font tag of a font, as senders append it to a chat text (without the line feed).
std::string MakeFontTrailer(const ChatFont& font);

// What a reader expects behind the tag: a one-to-one chat text ends with ";}\n" and keeps its line
// feed after the cut; a multi-person text ends with ";}" and keeps nothing after the cut.
enum class FontTrailerForm { LineFeed, Bare };

// Takes the font tag off text, cutting at the first "{/font;", and returns its font. Without that
// opening or without the form's ending, text stays as it is and fallback is returned. Numbers that
// cannot be read keep the standard font's values; a face name longer than the field is cut on a
// whole character.
ChatFont ReadFontTrailer(std::string& text, FontTrailerForm form, const ChatFont& fallback);
