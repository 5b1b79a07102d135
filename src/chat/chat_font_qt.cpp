/*
 * Converts the chat's font record to a QFont and back. The way back starts from a base record and
 * overwrites what a QFont can express.
 */
#include "chat/chat_font_qt.h"

#include "common/string_helpers.h"
#include "controls/ui_fonts.h"
#include "platform/text_encoding.h"

#include <cmath>
#include <cstdlib>

QFont QFontOfChatFont(const ChatFont& font)
{
    QFont qfont(GbkToQString(std::string(FixedFieldText(font.lfFaceName))));
    // A negative height is the character height, a positive one the cell height; both in pixels.
    if (font.lfHeight != 0) qfont.setPixelSize(std::abs(static_cast<int>(font.lfHeight)));
    // Weight 0 names no weight, so Qt's default stays, as it does for height 0 above.
    if (font.lfWeight != 0) SetFontWeight(qfont, font.lfWeight);
    qfont.setItalic(font.lfItalic != 0);
    qfont.setUnderline(font.lfUnderline != 0);
    qfont.setStrikeOut(font.lfStrikeOut != 0);
    return qfont;
}

ChatFont ChatFontOfQFont(const QFont& qfont, COLORREF colour, const ChatFont& base)
{
    ChatFont font = base;
    // A QFont sized in points reports -1 pixels. 9 points then become 9 * 96 / 72 = 12, stored as
    // -12, which QFontOfChatFont reads as 12 pixels.
    if (qfont.pixelSize() > 0)
        font.lfHeight = -qfont.pixelSize();
    else if (qfont.pointSizeF() > 0)
        font.lfHeight = -static_cast<LONG>(std::lround(qfont.pointSizeF() * 96.0 / 72.0));
    font.lfWeight = FontWeightOf(qfont);
    font.lfItalic = qfont.italic() ? 1 : 0;
    font.lfUnderline = qfont.underline() ? 1 : 0;
    font.lfStrikeOut = qfont.strikeOut() ? 1 : 0;
    CopyStringN(font.lfFaceName, QStringToGbk(qfont.family()).c_str(), sizeof font.lfFaceName);
    font.color = colour;
    return font;
}
