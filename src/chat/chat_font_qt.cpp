#include "chat/chat_font_qt.h"

#include "common/string_helpers.h"
#include "controls/ui_fonts.h"
#include "platform/text_encoding.h"

#include <cstdlib>

QFont QFontOfChatFont(const ChatFont& font)
{
    QFont qfont(GbkToQString(std::string(FixedFieldText(font.lfFaceName))));
    // A negative height is the character height, a positive one the cell height; both in pixels.
    if (font.lfHeight != 0) qfont.setPixelSize(std::abs(static_cast<int>(font.lfHeight)));
    if (font.lfWeight != 0) SetFontWeight(qfont, font.lfWeight);
    qfont.setItalic(font.lfItalic != 0);
    qfont.setUnderline(font.lfUnderline != 0);
    qfont.setStrikeOut(font.lfStrikeOut != 0);
    return qfont;
}

