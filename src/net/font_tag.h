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

// Fills out from the font tag that ends text and removes the tag (text keeps its line feed). Without
// a complete tag at the very end, out is the standard chat font with colour 0 and text stays as it is.
// Numbers that cannot be read keep their defaults; a face name longer than the field is cut.
ChatFont* ParseFontTag(ChatFont* out, std::string& text);
