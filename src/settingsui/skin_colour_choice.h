#pragma once
// What the skin colour dialog edits: the caption frame, the two fill colours and the chat chrome's
// text colour, and how its choice reaches the settings when the dialog applies, confirms or cancels.
#include "platform/win_types.h"

class CSettings;

struct SkinDialogColours {
    COLORREF frame, topLeft, bottomRight, font;
    bool operator==(const SkinDialogColours&) const = default;
};

// "还原为默认值": the 水晶蓝 scheme with the default text colour.
SkinDialogColours DefaultSkinDialogColours();
SkinDialogColours SkinDialogColoursOf(const CSettings& settings);

// Writes the four colours and the chat colours that follow them; a pressed caption's bottom is left alone.
void WriteSkinDialogColours(CSettings& settings, const SkinDialogColours& colours);

// After the dialog closed: confirmed, it keeps the weekly change and, when the colours changed, writes
// them with a pressed caption's bottom equal to the bottom-right; cancelled after something was applied,
// it writes the colours from before the dialog back. True when the windows must take the colours again.
bool FinishSkinColourDialog(CSettings& settings, const SkinDialogColours& before, const SkinDialogColours& chosen,
                            bool confirmed, bool applied, int weekChange);
