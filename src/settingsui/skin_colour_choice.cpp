/*
 * Copies the skin dialog's four colours between CSettings and a plain struct, and settles what the
 * settings keep once the dialog has closed.
 */
#include "settingsui/skin_colour_choice.h"

#include "common/settings.h"
#include "common/settings_keys.h"
#include "common/skin_colours.h"

SkinDialogColours DefaultSkinDialogColours()
{
    // COLORREF keeps red in the low byte: 0xE5B88F is red 0x8F, green 0xB8, blue 0xE5.
    return {0xE5B88F, 0xFAECD9, 0xFFFBDD, kDefaultChatFontColor};
}

SkinDialogColours SkinDialogColoursOf(const CSettings& settings)
{
    return {settings.MainBarFrameColor, settings.MainBarLeftTopColor, settings.MainBarRightBtmColor,
            settings.ChatFontColor};
}

void WriteSkinDialogColours(CSettings& settings, const SkinDialogColours& colours)
{
    settings.MainBarFrameColor = colours.frame;
    settings.MainBarLeftTopColor = colours.topLeft;
    settings.MainBarRightBtmColor = colours.bottomRight;
    settings.ChatFontColor = colours.font;
    // Must come last: it gets only the settings, so the four colours have to be in them already.
    DeriveChatColours(settings);
}

bool FinishSkinColourDialog(CSettings& settings, const SkinDialogColours& before, const SkinDialogColours& chosen,
                            bool confirmed, bool applied, int weekChange)
{
    if (confirmed) {
        // Stored before the colours are compared, so a changed weekly flag is kept even when false
        // is returned.
        settings.SkinWeekChange = weekChange;
        if (chosen == before) return false;
        WriteSkinDialogColours(settings, chosen);
        settings.MainBarRightBtm2Color = chosen.bottomRight;
        return true;
    }
    // Applied colours are taken back even when the buttons were set back to the old ones afterwards.
    if (!applied && chosen == before) return false;
    // On cancel weekChange is ignored and SkinWeekChange stays as it was.
    WriteSkinDialogColours(settings, before);
    return true;
}
