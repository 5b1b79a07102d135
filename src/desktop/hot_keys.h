#pragma once
// Global hot keys: a key combination pressed anywhere on the desktop sends WM_HOTKEY (wParam the id,
// lParam the modifiers in the low word and the key in the high word) to the window that registered
// it. Keys are grabbed on the X server; without one (the offscreen platform) registering fails.
#include "platform/win_types.h"

constexpr UINT MOD_ALT = 0x1;
constexpr UINT MOD_CONTROL = 0x2;
constexpr UINT MOD_SHIFT = 0x4;

// FALSE when the key has no X key, another program holds the combination, the window or this
// program registered it already under another id, or no X server runs. Registering an id again
// replaces its combination.
BOOL RegisterHotKey(HWND window, int id, UINT modifiers, UINT virtualKey);
// FALSE when the window has no hot key of that id.
BOOL UnregisterHotKey(HWND window, int id);
