#pragma once
// The main window's width while a wide folder (the schedule, the web pane) is open: a narrower window is
// widened to it when the folder opens.
#include "platform/win_types.h"

inline constexpr int kFolderMainWidth = 316;

// The main window's rectangle at that width: the left edge stays while the right one stays on the
// desktop, else the right edge stays. side: 1 when the left edge stayed, else 0.
RECT WidenedMainRect(const RECT& window, int desktopRight, int* side);
