#pragma once
// What the colour pickers tell their host and owner windows. wParam carries the colour.
#include "platform/win_types.h"

constexpr UINT WM_FOCOLOR_CHOSEN = WM_USER + 220;   // lParam: 0, kFoColorPreview, or the button's id
constexpr UINT WM_FOCOLOR_CANCEL = WM_USER + 221;
constexpr UINT WM_FOCOLOR_CUSTOM = WM_USER + 222;   // more colours asked for
constexpr UINT WM_FOCOLOR_CHANGED = WM_USER + 223;  // the drop-down button's colour changed

// The lParam of a choice that only previews a keyboard move: the popup stays open.
constexpr LPARAM kFoColorPreview = 100;
