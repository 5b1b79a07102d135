#pragma once
// A chat font as Qt draws it: the face, the pixel height and the attributes of the font description.
#include "common/chat_font.h"

#include <QFont>

QFont QFontOfChatFont(const ChatFont& font);
