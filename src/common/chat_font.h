#pragma once
// The font of chat text: a Windows-style font description followed by the text colour. Chat windows,
// the chat log and the settings all pass it around whole, so its layout is fixed (64 bytes).
#include "platform/win_types.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

struct ChatFont {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char lfFaceName[32];
    COLORREF color;

    bool operator==(const ChatFont&) const = default;
};

static_assert(sizeof(ChatFont) == 64 && std::is_trivially_copyable_v<ChatFont>);

// The program's standard chat font: 宋体 of height -14 (10.5 pt), weight 500, GB2312, black.
inline ChatFont DefaultChatFont()
{
    ChatFont font{};
    font.lfHeight = -14;
    font.lfWeight = 500;
    font.lfCharSet = 134;       // GB2312
    font.lfClipPrecision = 16;  // stroke clipping
    font.lfPitchAndFamily = 32;
    std::memcpy(font.lfFaceName, "宋体", sizeof("宋体"));
    font.color = 0;
    return font;
}

// Two fonts are the same when their thirteen font numbers and face names agree, and their colours
// too when compareColour is set.
inline BOOL IsSameChatFont(const ChatFont& a, const ChatFont& b, BOOL compareColour)
{
    const bool same = std::memcmp(&a, &b, offsetof(ChatFont, lfFaceName)) == 0 &&
                      std::strncmp(a.lfFaceName, b.lfFaceName, sizeof a.lfFaceName) == 0 &&
                      (!compareColour || a.color == b.color);
    return same ? TRUE : FALSE;
}
