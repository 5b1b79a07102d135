#pragma once
// A chat font as Qt draws it: the face, the pixel height and the attributes of the font description;
// and back, for a font the user chose.
#include "common/chat_font.h"

#include <QFont>

QFont QFontOfChatFont(const ChatFont& font);

// The chat font of a Qt font in a colour. The height is the character height in pixels (a point size
// at 96 dots per inch); the face name is cut on a whole character to fit its field; the fields Qt has
// no word for (width, angles, character set, precisions, pitch) keep base's values.
ChatFont ChatFontOfQFont(const QFont& qfont, COLORREF colour, const ChatFont& base);
