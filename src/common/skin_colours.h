#pragma once
// The skin: frame, top-left and bottom-right colours of the folder-bar captions (and the bottom of a
// pressed caption), from which the chat windows' colours follow.
#include "platform/win_types.h"

class CSettings;

struct SkinColours {
    COLORREF frame, leftTop, rightBottom, rightBottom2;
};

// Writes the four caption colours and the chat colours that follow them: background 1 the top-left,
// background 2 the bottom-right, the message-pane frame the frame, the chrome text the default.
void ApplySkin(CSettings& settings, const SkinColours& skin);
// The chat colours from the caption colours as the settings hold them; the text colour is left alone.
void DeriveChatColours(CSettings& settings);
