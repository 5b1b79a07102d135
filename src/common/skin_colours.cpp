/*
 * Copies a skin's caption colours into the settings and takes the chat colours from there.
 */
#include "common/skin_colours.h"

#include "common/settings.h"
#include "common/settings_keys.h"

void ApplySkin(CSettings& settings, const SkinColours& skin)
{
    settings.MainBarFrameColor = skin.frame;
    settings.MainBarLeftTopColor = skin.leftTop;
    settings.MainBarRightBtmColor = skin.rightBottom;
    settings.MainBarRightBtm2Color = skin.rightBottom2;
    // Reads the caption colours back from settings, so the assignments above must come first.
    DeriveChatColours(settings);
    settings.ChatFontColor = kDefaultChatFontColor;
}

void DeriveChatColours(CSettings& settings)
{
    settings.ChatBkColor1 = settings.MainBarLeftTopColor;
    settings.ChatBkColor2 = settings.MainBarRightBtmColor;
    settings.ChatMsgWndFrameClr = settings.MainBarFrameColor;
}
