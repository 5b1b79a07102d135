#pragma once
// Tooltip texts in a window's own colour: Qt's tooltips follow the desktop's palette, so the colour
// travels in the text as rich text. Line breaks of the text ("\r\n" or "\n") are kept.
#include "platform/win_types.h"

#include <QString>

// The GBK text in the colour, wrapped at maxWidth pixels (0: never wrapped); empty for an empty text.
QString ColouredTip(const char* text, COLORREF colour, int maxWidth = 0);
QString ColouredTip(const QString& text, COLORREF colour, int maxWidth = 0);

// The tooltip colours of the windows that ask for one.
constexpr COLORREF kChatTipColour = 0xFF0000;  // the chat windows' blue
constexpr COLORREF kFaceTipColour = 0x808000;  // the face picker's teal
