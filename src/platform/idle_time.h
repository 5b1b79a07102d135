#pragma once
// When the user last pressed a key or moved the mouse, as a tick count (GetTickCount's scale). Read
// from the X server's screen-saver extension; without an X server (the offscreen platform) it fails.
#include "platform/win_types.h"

struct LASTINPUTINFO {
    UINT cbSize = sizeof(LASTINPUTINFO);
    DWORD dwTime = 0;  // the tick count of the last input
};

// FALSE, leaving dwTime alone, when no X server runs or it lacks the screen-saver extension.
BOOL GetLastInputInfo(LASTINPUTINFO* info);
