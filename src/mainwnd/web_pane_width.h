#pragma once
// The main window's width before the web pane widened it, kept by the main window: the window gets it
// back when the buddy folder becomes the active one again.
#include "platform/win_types.h"

// Widths below this were never taken from the web pane.
inline constexpr int kMinRememberedWidth = 150;

// The window's rectangle with the remembered width: side 0 (the pane moved the left edge) keeps the
// right edge, side 1 keeps the left edge.
RECT RectWithRememberedWidth(const RECT& window, int width, int side);
