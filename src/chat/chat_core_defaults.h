#pragma once
// The start values that both chat windows give the core they share.
#include "platform/win_types.h"

inline constexpr int kInputMaxChars = 7000;  // characters an input box holds
inline constexpr int kStartInputHeight = 120;
inline constexpr int kStartPanelWidth = 168;
// The skin's two colours, used while a window has no settings.
inline constexpr COLORREF kSkinFirstColor = 0xC45224;
inline constexpr COLORREF kSkinSecondColor = 0xF7CEAD;
// The doodle button's picture (black is transparent in it).
inline constexpr UINT kDoodleButtonBitmap = 348;
